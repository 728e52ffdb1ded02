/* Data shared by the Demo system and its environment. */
#ifndef DEMO_H
#define DEMO_H

typedef enum { LEVEL_LOW, LEVEL_HIGH } Level;

typedef struct {
  int value;
  Level level;
} Sample;

int demo_compute(int value);

#endif

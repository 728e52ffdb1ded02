#include "options/OptionValues.h"

#include <gtest/gtest.h>

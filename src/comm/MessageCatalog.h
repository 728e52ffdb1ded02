// The message catalogue: every message number with its name, and the class of a number.
// A number's hundreds digit within its thousand gives the class; its thousands the family.
#pragma once

#include <string_view>

#include "comm/EnumConverter.h"

namespace krv {

// The messages the client and the broker handle themselves.
enum : long {
  kSENOMESSAGE = 0,
  kSEDISCONNECT = 1003,
  kSEOPFAILED = 1004,
  kSESTARTNOTIFY = 1005,
  kSECHECKALIVE = 1006,
  kSESTART = 1101,
  kSEGETNOOFSUBSCRIBERS = 1102,
  kSEGETTOOLTYPE = 1103,
  kSEGETTOOLPID = 1104,
  kSESTARTARG = 1109,
  kSESYNCCONNECT = 1111,
  kSESYSTEMLOGNOTIFY = 3001,
  kSEDEBUGLOGNOTIFY = 3002,
  kSESTOPNOTIFY = 3003,
  kSEFORKEDPROCTERMNOTIFY = 3004,
  kSEEXITCODENOTIFY = 3005,
  kSERPCCANCELNOTIFY = 3099,
  kSELOCK = 3102,
  kSEUNLOCK = 3103,
  kToolNameAndVersion = 3165,  // no catalogue name: the tool name and version text
};

// Requests Trellisor serves.
enum : long {
  kSESTOP = 3101,
  kSELISTSYSTEMFILES = 5107,
  kSELISTMSC = 5115,
  kSEISAVAILABLE = 5117,
  kSEGETDIRECTORY = 5118,
  kSEGETSYSTEMFILENAME = 5139,
  kSEGETTEOPTIONS = 5147,
  kSEGETINDEXOPTIONS = 5150,
};

constexpr long kReplyOffset = 100;

enum class MessageClass { kNotification, kRequest, kReply, kIllegal };

MessageClass messageClass(long number);

// Names and numbers; the default is SENOMESSAGE.
const EnumConverter& messageNames();

// A catalogue name (any case) or a decimal number; -1 when it is neither.
long messageNumber(std::string_view nameOrNumber);

}  // namespace krv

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
  kSEPOPUP = 3160,
  kSESAVEALL = 5103,
  kSESHOWREF = 5104,
  kSEOPENSYSTEM = 5105,
  kSELISTSTRUCTURE = 5108,
  kSEGETCONNECTION = 5109,
  kSEGETCONNECTIONUP = 5110,
  kSECONNECTDIAGRAM = 5111,
  kSEREQUESTHEADING = 5112,
  kSEMOVEIFQUIT = 5113,
  kSESETSELECTIONONDIAGRAM = 5116,
  kSEGETTTCNLINKEXECUTABLE = 5125,
  kSEGETASSOCLIST = 5126,
  kSENEWSYSTEM = 5127,
  kSEGETSUBSTRUCTURE = 5129,
  kSEGETDIAGRAMREF = 5130,
  kResolveMultipleBuffers = 5131,  // no catalogue name
  kDocumentFileMoved = 5134,       // no catalogue name
  kSELISTOMFILES = 5135,
  kSEGETIGNOREVALUES = 5137,
  kSESHOWDIAGRAM = 5138,
  kSECREATEBOOKMARK = 5140,
  kSEVARNESETPARAMETER = 5142,
  kSEVARNEGETPARAMETER = 5143,
  kSEPOPUPANALYZEDIALOG = 5144,
  kSENEWSTART = 5146,
  kSESETTEOPTIONS = 5148,
  kSEISGROUPEDITABLE = 5149,
  kSESETINDEXOPTIONS = 5151,
  kSEREVERTSPECIFICNODE = 5152,
  kSEGETGROUPFILEPATH = 5153,
  kSERECURSIVEUPDATE = 5154,
  kSEXML2PACKAGE = 5155,
  kBufferFile = 5156,  // no catalogue name
  kSEGETOPTIONSFROMKRVFILE = 5158,
  kSEOPENDIALOGSYSTEM = 5159,
};

// Editor requests and the editor notifications Trellisor acts on.
enum : long {
  kSESAVE = 4101,
  kSESHOW = 4105,
  kSELOADNOTIFY = 4001,
  kSEUNLOADNOTIFY = 4002,
  kSEDIRTYNOTIFY = 4004,
  kSESAVENOTIFY = 4005,
  kSEUNDIRTYNOTIFY = 4013,
  kSESDLENEWNOTIFY = 6001,
  kSESDLELOADNOTIFY = 6002,
  kSESDLECHANGENAMENOTIFY = 6005,
  kSEREFERENCESYMBOLADDEDEXNOTIFY = 6010,
  kSEREFERENCESYMBOLREMOVEDEXNOTIFY = 6011,
  kSEMSCECHANGENAMENOTIFY = 7001,
  kSEMSCENEWNOTIFY = 7002,
  kSEMSCEADDNOTIFY = 7003,
  kSEOMENEWNOTIFY = 35001,
  kSEOMELOADNOTIFY = 35002,
  kSEOMECHANGENAMENOTIFY = 35003,
};

constexpr long kReplyOffset = 100;

enum class MessageClass { kNotification, kRequest, kReply, kIllegal };

MessageClass messageClass(long number);

// Names and numbers; the default is SENOMESSAGE.
const EnumConverter& messageNames();

// A catalogue name (any case) or a decimal number; -1 when it is neither.
long messageNumber(std::string_view nameOrNumber);

}  // namespace krv

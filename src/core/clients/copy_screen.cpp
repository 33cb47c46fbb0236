/*
 * Gives each control of the copy dialog its fixed name, and an empty string for any other value.
 */
#include "core/clients/copy_screen.h"

namespace core::clients {

const char *controlName(CopyControl c) {
  switch (c) {
  case CopyControl::opgLb_detail3: return "opgLb_detail3";
  case CopyControl::cmdOK: return "cmdOK";
  case CopyControl::cmdCancel: return "cmdCancel";
  }
  return "";
}

} // namespace core::clients

#pragma once
// The encryption of an .xls file's workbook stream. A book whose structure alone is protected
// (Excel, and LibreOffice after it, save it so) is encrypted under the password every program
// tries before asking: it opens without one, and is read so.
#include <string>

namespace xls {

enum class StreamEncryption {
  kNone,             // no encryption record: the stream is plain
  kDefaultPassword,  // encrypted under the default password, now decrypted in place
  kOwnPassword,      // encrypted under a password of the user's (or in a way not read)
};

// Looks for the encryption record among the stream's records and, when the default password
// opens it, decrypts every record after it in place (record headers stay as they are).
StreamEncryption DecryptWorkbookStream(std::string* stream);

}  // namespace xls

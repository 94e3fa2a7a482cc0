#pragma once
// A self-signed certificate for 127.0.0.1 made for a test, written as PEM files.
#include <string>

namespace tw::server::testing {

// Writes certificate and key (local paths); the certificate names IP 127.0.0.1 only.
void WriteSelfSignedCertificate(const std::string& certFile, const std::string& keyFile);

}  // namespace tw::server::testing

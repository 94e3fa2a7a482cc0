#pragma once
// The demo's report server for tests: the sample task published under its guid, the account
// u1 ("s3cret") with its units, and the figures the other units have reported
// (apps/tallyweir/demo/preload.txt) submitted by a headless client, as scripts/demo does.
#include <string>
#include <vector>

#include "support/sample_task_server.h"

namespace tw::testing {

// The road task's key on the server.
inline const char* const kRoadTaskId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";
// Publishes the road task (the fixture's, or the copy in taskFolder) under its key with the
// account u1 ("s3cret") on a server folder; false with the server's message when it cannot.
bool PublishRoad(const std::string& serverRoot, std::string* error, const std::string& taskFolder = {});

// The task's publication date on the server.
std::string SamplePublishDate(const std::string& serverRoot);
// Runs the host program headless on the command lines with its files under programRoot;
// answers its output lines.
std::vector<std::string> RunHostProgram(const std::string& programRoot, const std::vector<std::string>& lines);
// The lines that log u1 in to the server at url.
std::vector<std::string> SampleLogin(const std::string& url);
// Submits the preloaded figures through a client with its files under programRoot; answers the
// client's output.
std::vector<std::string> PreloadSample(const std::string& serverRoot, const std::string& url,
                                       const std::string& programRoot);

// Makes the server's certificate (cert.pem, key.pem in serverRoot) with the reference's own
// line; false when it does not run.
bool MakeCertificateAsTheReferenceSays(const std::string& serverRoot);
// "AB:CD:..." of a certificate file, as openssl shows it.
std::string FingerprintOf(const std::string& certificate);
// What a client keeps of the certificates trusted (its trust file under clientRoot), "" when
// nothing.
std::string TrustFileText(const std::string& clientRoot);

}  // namespace tw::testing

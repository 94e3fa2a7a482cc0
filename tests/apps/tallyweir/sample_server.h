#pragma once
// The demo's report server for tests: the sample task published under its guid, the account
// u1 ("s3cret") with its units, and the figures the other units have reported
// (apps/tallyweir/demo/preload.txt) submitted by a headless client, as scripts/demo does.
#include <string>
#include <vector>

#include "support/sample_task_server.h"

namespace tw::testing {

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

}  // namespace tw::testing

#pragma once
// The head of a task file: "name=value" lines between "<head>" and "</head>". The client and the
// report server read a task's identity from it the one way, so that no task passes for another
// on either side.
#include <string>
#include <string_view>

namespace vcl {
class TStream;
}

namespace tw::core {

// The head block at the stream's position: its first line "<head>", then the lines up to the
// line "</head>", joined by CR LF. Each line is read as readLine reads it: it ends at LF or at
// NUL, and every CR in it is dropped. False when the first line is not "<head>"; raises "Eof"
// when the block never ends. The stream then stands after the end line.
bool ReadTaskHead(vcl::TStream& stream, std::string* head);

// The value of the name, found without regard to case ("" when absent). A head that gives the
// name twice, in any case, names two tasks: raises core::Exception "任务文件头重复:<name>".
std::string TaskHeadValue(std::string_view head, std::string_view name);

}  // namespace tw::core

// The host program. Until the control exists it shows what the built layers do: the path
// mapping of the system's folders and the GBK texts the system speaks.
#include <cstdio>
#include <string>

#include "platform/text/encoding.h"
#include "platform/text/win_path.h"

int main(int argc, char** argv) {
  std::printf("Tallyweir report-collection client (host program)\n");
  std::printf("root folder: %s\n", text::RootFolder().c_str());
  std::printf("plug-in log: %s\n", text::LocalPath("c:\\plugin\\pluginlog.txt").c_str());
  std::printf("closing question: %s\n", text::GbkToUtf8("数据已改变是否需要上报?").c_str());
  for (int i = 1; i < argc; ++i) {
    std::string path = text::Utf8ToGbk(argv[i]);
    std::printf("%s -> %s\n", argv[i], text::LocalPath(path).c_str());
  }
  return 0;
}

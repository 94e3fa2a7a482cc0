// The host program: it plays the page. It loads the control's library, creates the control in
// its own window (on the X display with --desktop, else headless), runs command texts and
// prints what the control sends back.
//
//   tallyweir [--desktop] [--commands FILE] [--init COMMAND] [--start DEFAULTS] [--library PATH]
//
// --init: the start-up command that answers the control's first "run" (a no-op command fires
// it). --commands: one command text a line; "#" comments; "@skins TEXT", "@showCoolbar
// true|false", "@canClose", "@needSubmit", "@answer yes|no|cancel|ok [FILE]" (the next box;
// a file dialog answered ok chooses FILE, several files separated by "|"),
// "@location URL" (the page's address), "@jsresult CMD VALUE" (the page's script answers CMD
// by storing VALUE with setjsresult), "@picture FILE.png", "@messages" are host actions.
// The program ends when the control asks to close the page, or after the file (with --desktop
// when the window is closed: by its close box, Alt+F4, the close button of the report area or
// the exit command of the skin's menu, each asking first about changes not yet submitted). With --desktop and no command file a person starts it: the start
// form asks for the report server, the account and password, the task, unit and period
// (--start gives its first values: "server=URL;account=ID;userid=UNIT;username=NAME;bbq=PERIOD"),
// and the cool bar shows. On the desktop message boxes are real windows.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "page_host.h"
#include "vostrel_library.h"

int main(int argc, char** argv) {
  bool desktop = false;
  std::string commandFile, init, startDefaults, libraryPath = tallyweir::DefaultLibraryPath();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--desktop") {
      desktop = true;
    } else if (arg == "--commands" && hasValue) {
      commandFile = argv[++i];
    } else if (arg == "--init" && hasValue) {
      init = argv[++i];
    } else if (arg == "--start" && hasValue) {
      startDefaults = argv[++i];
    } else if (arg == "--library" && hasValue) {
      libraryPath = argv[++i];
    } else {
      std::fprintf(stderr, "usage: tallyweir [--desktop] [--commands FILE] [--init COMMAND] [--start DEFAULTS] [--library PATH]\n");
      return 2;
    }
  }
  tallyweir::VostrelLibrary library;
  std::string error;
  if (!library.Load(libraryPath, &error)) {
    std::fprintf(stderr, "tallyweir: %s\n", error.c_str());
    return 1;
  }
  // The display first: a library that refuses to start says why in a box there too.
  const bool onDisplay = desktop && library.start_desktop();
  if (library.start() != 0) {
    std::fprintf(stderr, "tallyweir: the control's library did not start\n");
    return 1;
  }
  int code = 0;
  {
    tallyweir::PageHost page(library, stdout);
    if (desktop && !onDisplay) {
      page.Print("note", "no display can be opened: staying headless");
      desktop = false;
    }
    // A person starts the program: the start form comes first, the window after it.
    std::string startLines;
    if (desktop && commandFile.empty()) {
      char* start = library.start_form(startDefaults.c_str());
      if (!start) {
        library.unload();
        return 0;
      }
      startLines = start;
      library.free_text(start);
    }
    // On the desktop a person answers the boxes.
    page.SetAnswersBoxes(!desktop);
    if (!page.Create()) {
      std::fprintf(stderr, "tallyweir: the control cannot be created\n");
      library.unload();
      return 1;
    }
    char* version = library.version(page.Control());
    page.Print("version", version ? version : "");
    library.free_text(version);
    // On the desktop the page hears the control's notices: its close button and the skin's exit
    // command ("executeJS cmd=close") close the window.
    if (desktop) page.RunCommand("initJsParam page");
    if (!init.empty()) {
      page.SetStartCommand(init);
      page.RunCommand("refreshCmdCtrls");
    }
    if (!startLines.empty()) {
      library.set_show_coolbar(page.Control(), 1);
      size_t from = 0;
      while (from < startLines.size() && !page.Closing()) {
        size_t end = startLines.find('\n', from);
        if (end == std::string::npos) end = startLines.size();
        page.RunLine(startLines.substr(from, end - from));
        from = end + 1;
      }
      startLines.assign(startLines.size(), '\0');
    }
    if (!commandFile.empty()) {
      std::ifstream in(commandFile);
      if (!in) {
        std::fprintf(stderr, "tallyweir: cannot read %s\n", commandFile.c_str());
        code = 1;
      }
      std::string line;
      while (!page.Closing() && std::getline(in, line)) page.RunLine(line);
    }
    if (desktop && !page.Closing() && code == 0) code = library.run();
  }
  library.unload();
  return code;
}

// Hashkin: prints the MD5 digest of the file named on the command line, then waits for one input line.
#include <windows.h>

#include <string>

#include "command_line.h"
#include "file_md5_digest.h"
#include "standard_streams.h"

using namespace hashkin;

int main() {
  const std::string path = FirstArgument(GetCommandLineA());
  char* digest = nullptr;
  FileMD5Digest(&digest, path.empty() ? nullptr : path.c_str());
  std::string line = digest ? digest : "";
  LocalFree(digest);
  line += "\r\n";

  // Written in one piece before the wait, so a caller that reads the digest first is never held up.
  DWORD error = 0;
  if (!WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), line, error)) {
    ReportStreamFailure("standard output", error);
    return 1;
  }
  if (!DiscardInputLine(GetStdHandle(STD_INPUT_HANDLE), error)) {
    ReportStreamFailure("standard input", error);
    return 1;
  }
  return 0;
}

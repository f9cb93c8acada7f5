// What the list window and the about box ask of the Windows shell: opening an address, a mail link or
// a program, and showing the properties sheet of a file. Every request passes through one routine that
// tests can replace, so they see the requests without anything being started.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <utility>

enum class ShellVerb { Open, Properties };

struct ShellRequest {
  // A file or address in the code page's text, or one that may lie outside it.
  ShellRequest(ShellVerb verb, HWND owner, const std::string& file);
  ShellRequest(ShellVerb verb, HWND owner, std::wstring file) : verb(verb), owner(owner), file(std::move(file)) {}

  ShellVerb verb;
  HWND owner;
  std::wstring file;
};

// Hands the request to the shell (or to ShellRequestSeam while one is set). The shell's answer is not
// looked at: it reports its own failures to the user.
void RunShellRequest(const ShellRequest& request);

// While set, receives every request in place of the shell.
extern std::function<void(const ShellRequest&)> ShellRequestSeam;

// One command of tripora-sync: its name, its usage line and what runs it. The commands
// are listed in one table (SyncTool.cpp); a new one is a function and a row there.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tripora::sync {

struct SyncCommand {
    const char* name;
    const char* usage;    // the arguments after the command's name
    const char* summary;  // one line for --help
    // The command's arguments with the directory options already taken out; returns the
    // exit code (SyncTool.h).
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

// `push forecast|rates FILE`: delivers FILE to the device provider as one object of
// type 2 (forecast feed) or 3 (rates file) and prints the provider's statuses.
int pushCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `register`: the desktop provider's DllRegisterServer into the desktop registry (and
// this program as the sync manager), then the device provider's RegisterActiveSync.
int registerCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `unregister`: the desktop provider's DllUnregisterServer.
int unregisterCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `options`: the provider's settings dialog for the device (ActivateDialog code 0).
int optionsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `run`: one whole connection of the device to the desktop (SyncConnection.h).
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// `/quit`: asks a running connection of this desktop to end (the provider's removal
// runs it).
int quitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tripora::sync

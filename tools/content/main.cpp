// tripora-content: the content server and its content.
#include <pthread.h>
#include <signal.h>

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tools/content/ContentGenerator.h"
#include "tools/content/ContentServer.h"

namespace {

using namespace tripora::content;

const char* const kUsage =
    "usage: tripora-content serve DIR [--port N] [--host ADDRESS]\n"
    "       tripora-content generate DIR [--date YYYY-MM-DD]\n"
    "  serve      serve the content folder DIR over HTTP (default 127.0.0.1, port 8080;\n"
    "             --port 0 takes any free port); prints 'serving DIR at URL', then one\n"
    "             line per request; stops cleanly on Ctrl-C (SIGINT) or SIGTERM\n"
    "  generate   write a content folder: forecasts for every seed city starting today\n"
    "             (or --date), its gzip form, rates for every seeded currency, and the\n"
    "             welcome and service texts\n";

int usageError(const std::string& message) {
    std::cerr << "tripora-content: " << message << "\n" << kUsage;
    return 2;
}

bool parsePort(const std::string& text, int* port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *port = std::stoi(text);
    return *port <= 65535;
}

bool parseDate(const std::string& text, CivilDate* date) {
    int y, m, d;
    char tail;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    if (y < 1601 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
    *date = {y, m, d};
    return true;
}

int serve(const std::string& dir, const std::vector<std::string>& options) {
    int port = 8080;
    std::string host = "127.0.0.1";
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i] == "--port" && i + 1 < options.size()) {
            if (!parsePort(options[++i], &port)) return usageError("not a port number: '" + options[i] + "'");
        } else if (options[i] == "--host" && i + 1 < options.size() && !options[i + 1].empty()) {
            host = options[++i];
        } else {
            return usageError("unknown option '" + options[i] + "'");
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        std::cerr << "tripora-content: no content folder '" << dir << "'"
                  << (std::filesystem::exists(dir, ec) ? " (it is not a folder)" : "")
                  << "; make one with: tripora-content generate " << dir << "\n";
        return 2;
    }
    // SIGINT and SIGTERM are taken by one thread of ours, which stops the server; every
    // other thread (the server's too) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ContentServer server(dir, std::cout);
    std::string error;
    if (!server.bind(host, port, &error)) {
        std::cerr << "tripora-content: " << error << "\n";
        return 1;
    }
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::cout << "serving " << dir << " at http://" << shown << ":" << server.port() << std::endl;
    int caught = 0;
    std::thread stopper([&] {
        sigwait(&stopSignals, &caught);
        server.stop();
    });
    server.run();
    if (caught == 0) ::kill(::getpid(), SIGTERM);  // the loop ended by itself: release the stopper
    stopper.join();
    std::cout << "stopped" << (caught == SIGINT ? " (interrupted)" : "") << std::endl;
    return 0;
}

int generate(const std::string& dir, const std::vector<std::string>& options) {
    const time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    CivilDate date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i] == "--date" && i + 1 < options.size()) {
            if (!parseDate(options[++i], &date))
                return usageError("not a date like 2027-03-11: '" + options[i] + "'");
        } else {
            return usageError("unknown option '" + options[i] + "'");
        }
    }
    std::string error;
    if (!generateContent(dir, date, &error)) {
        std::cerr << "tripora-content: " << error << "\n";
        return 1;
    }
    std::cout << "content for " << date.year << "-" << (date.month < 10 ? "0" : "") << date.month << "-"
              << (date.day < 10 ? "0" : "") << date.day << " written to " << dir << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() < 2 || args[1].empty())
        return usageError(args.empty() ? "no command given" : "no folder given");
    const std::vector<std::string> options(args.begin() + 2, args.end());
    if (args[0] == "serve") return serve(args[1], options);
    if (args[0] == "generate") return generate(args[1], options);
    return usageError("unknown command '" + args[0] + "'");
}

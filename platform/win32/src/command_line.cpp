// Windows command-line splitting and quoting.
#include <string>
#include <vector>

#include "win32/process.h"

namespace win32 {

// Backslashes count as escapes only after the program name, so a path like "C:\dir\" keeps its
// last one there. A null or blank line gives an empty vector, without even a program name.
std::vector<std::string> SplitCommandLine(const char* commandLine) {
    std::vector<std::string> args;
    if (!commandLine) return args;
    const char* p = commandLine;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (isBlank(*p)) ++p;
    if (!*p) return args;

    // The program name: quotes group, backslashes are plain characters.
    std::string first;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') first += *p++;
        if (*p == '"') ++p;
    } else {
        while (*p && !isBlank(*p)) first += *p++;
    }
    args.push_back(first);

    for (;;) {
        while (isBlank(*p)) ++p;
        if (!*p) break;
        std::string arg;
        bool quoted = false;
        // A blank ends the argument only outside quotes, and quotes may open mid-word: a" "b is
        // one argument, a b. An unclosed quote runs to the end of the line.
        while (*p && (quoted || !isBlank(*p))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                while (*p == '\\') {
                    ++backslashes;
                    ++p;
                }
                if (*p == '"') {
                    // 2n backslashes and a quote: n backslashes, the quote delimits;
                    // 2n+1: n backslashes and a literal quote.
                    arg.append(backslashes / 2, '\\');
                    // With an even count p stays on the quote, so the next pass handles it as a
                    // delimiter.
                    if (backslashes % 2) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    arg.append(backslashes, '\\');
                }
            } else if (*p == '"') {
                if (quoted && p[1] == '"') {
                    arg += '"';  // "" inside quotes is a literal quote
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                arg += *p++;
            }
        }
        // Pushed even when empty, so a bare pair of quotes yields an empty argument.
        args.push_back(arg);
    }
    return args;
}

std::string QuoteArgument(const std::string& argument) {
    // An empty argument must be quoted or it would vanish when split. Backslashes alone need no
    // quoting, since they are literal unless a quote follows.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

}  // namespace win32

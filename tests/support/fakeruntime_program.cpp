// fake_runtime.exe: a stand-in JavaScript runtime for Windows. Beside it,
// "<its own name>.answer" holds its exit status, or "hang", on the first
// line, and what it prints on the rest.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <windows.h>

int main()
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path = path.substr(0, path.size() - 4) + L".answer"; // in place of ".exe"
    std::ifstream file(path.c_str());
    std::string first;
    std::getline(file, first);
    if (first == "hang") {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        return 0;
    }
    std::stringstream rest;
    rest << file.rdbuf();
    std::cout << rest.str() << std::flush;
    return std::atoi(first.c_str());
}

// A fuzz target over settings files: whatever a file holds, no message of the settings
// reader repeats six bytes of the password in a row.
//
// Each input is the text of the machine-wide settings file and the user's, split at the
// first byte 0x02 (without one, the user's file alone), in which every byte 0x01 stands
// for the password, so the fuzzer can put it anywhere: after "ServerPassword=", on a
// line of its own, before an "=", inside a key, in either file. Built with clang and -DENSAYOS_FUZZ=ON it is a
// libFuzzer target; otherwise its own main runs every seed and a fixed series of
// mutations of them, as one of the tests.

#include "common/startupsettings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Blanks, "=", quotes and a semicolon: what makes a value look like a key or a comment.
constexpr std::string_view kPassword = "Qz7-Kx9=Wm4 Jr2;Pv5\"Hb8";
constexpr std::size_t kLeak = 6;
constexpr char kPasswordByte = '\x01';
constexpr char kFileBreak = '\x02';

std::string fileText(std::string_view input)
{
    std::string text;
    for (const char c : input) {
        if (c == kPasswordByte)
            text += kPassword;
        else
            text += c;
    }
    return text;
}

// The first run of kLeak bytes of the password that the message holds; empty when none.
std::string_view leakIn(const std::string& message)
{
    for (std::size_t i = 0; i + kLeak <= kPassword.size(); ++i)
        if (message.find(kPassword.substr(i, kLeak)) != std::string::npos)
            return kPassword.substr(i, kLeak);
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kFileBreak);
    std::vector<std::string> texts;
    if (split != std::string_view::npos)
        texts.push_back(fileText(input.substr(0, split)));
    texts.push_back(fileText(split == std::string_view::npos ? input : input.substr(split + 1)));
    std::vector<SettingsText> files;
    for (std::size_t i = 0; i < texts.size(); ++i)
        files.push_back({texts[i], i + 1 < texts.size() ? "/etc/ensayos/ensayos.ini" : "ensayos.ini"});
    const Outcome<StartupSettings, std::string> read = parseStartupSettings(files);
    if (read)
        return 0;
    if (const std::string_view leak = leakIn(read.error()); !leak.empty()) {
        std::fprintf(stderr, "the message holds \"%.*s\" of the password: %s\n", static_cast<int>(leak.size()),
                     leak.data(), read.error().c_str());
        std::abort();
    }
    return 0;
}

#ifndef ENSAYOS_LIBFUZZER
namespace {

const char kHashLine[] = "AccessCodeHash=$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA\n";

std::vector<std::string> seeds()
{
    const std::string head = "ServerAddress=db.local\n";
    return {
        head + "ServerPassword=\x01\n" + kHashLine,
        head + "ServerPassword=\"\x01\"\n" + kHashLine,
        head + "ServerPassword\n\x01\n" + kHashLine,
        head + "ServerPassword \x01\n" + kHashLine,
        head + "ServerPassword \x01=x\n" + kHashLine,
        head + "\x01=ServerPassword\n" + kHashLine,
        head + "ServerPassword=\x01\nServerPassword=\x01\n" + kHashLine,
        head + "ServerPort=\x01\nServerTls=\x01\nServerUser=\x01\n" + kHashLine,
        head + "AccessCodeHash=\x01\nServerPassword=\x01\n",
        "\xEF\xBB\xBF" + head + "Server\x01Password=\x01\r\n" + kHashLine,
        // The machine-wide file and the user's.
        head + "ServerPassword=\x01\n\x02ServerPassword=\x01\n" + kHashLine,
        head + "ServerPort=\x01\n\x02ServerPassword\n\x01\n" + kHashLine,
        "ServerPassword \x01\n\x02" + head + "ServerTls=\x01\n",
    };
}

// One random edit: a byte of the alphabet put in, a byte taken out, or a piece of the
// text copied elsewhere.
void mutate(std::string& text, std::mt19937& random)
{
    using namespace std::string_view_literals;
    static constexpr std::string_view kAlphabet = "\x01\x01\x01\x02=\n\r \t\"#;[]ServerPasswordPort\xC3\xA9\0"sv;
    const auto at = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size)(random); };
    switch (random() % 3) {
    case 0:
        text.insert(at(text.size()), 1, kAlphabet[at(kAlphabet.size() - 1)]);
        break;
    case 1:
        if (!text.empty())
            text.erase(at(text.size() - 1), 1);
        break;
    default: {
        const std::size_t from = at(text.size());
        const std::string piece = text.substr(from, at(16));
        text.insert(at(text.size()), piece);
    }
    }
}

}  // namespace

int main()
{
    constexpr int kMutationsPerSeed = 2000;
    constexpr int kMostEditsAtOnce = 8;
    std::mt19937 random(20261214);
    int files = 0;
    for (const std::string& seed : seeds()) {
        for (int n = 0; n < kMutationsPerSeed; ++n) {
            std::string text = seed;
            const int edits = n == 0 ? 0 : 1 + static_cast<int>(random() % kMostEditsAtOnce);
            for (int e = 0; e < edits; ++e)
                mutate(text, random);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            ++files;
        }
    }
    std::printf("fuzz_settings: %d settings files, no message holds %zu bytes of the password\n", files, kLeak);
    return 0;
}
#endif

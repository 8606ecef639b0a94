#include "data/kerberoscredentials_p.h"

#include <charconv>
#include <cstdint>

namespace {

// SSPI's answer when the user has no domain logon to give (SEC_E_NO_CREDENTIALS).
constexpr std::uint32_t kNoCredentials = 0x8009030E;

}  // namespace

// The plugin's message carries SSPI's status as "SSPI client error 0x8009030e - ...".
// Windows renews a logon's tickets by itself, so an expired one is not told apart.
SignOnProblem credentialsProblem(std::string_view libraryMessage)
{
    constexpr std::string_view kStatus = "error 0x";
    const std::size_t at = libraryMessage.find(kStatus);
    if (at == std::string_view::npos)
        return SignOnProblem::Failed;
    const char* first = libraryMessage.data() + at + kStatus.size();
    std::uint32_t status = 0;
    const auto [end, ec] = std::from_chars(first, libraryMessage.data() + libraryMessage.size(), status, 16);
    if (ec != std::errc{} || end == first)
        return SignOnProblem::Failed;
    return status == kNoCredentials ? SignOnProblem::NoTicket : SignOnProblem::Failed;
}

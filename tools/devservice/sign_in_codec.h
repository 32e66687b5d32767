#pragma once
// The service's side of the sign-in request: the form body
// "m=windows&a=login&p=<scrambled Base64>" back to its key=value fields.
// Written apart from the client's encoder on purpose, so that the two check
// each other. Any thread.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace devservice {

inline constexpr std::string_view kBodyPrefix = "m=windows&a=login&p=";
inline constexpr std::string_view kScrambleKey = "corvine_k";

// The Base64 text inside a scrambled parameter, or nullopt when the key
// characters are not where they belong.
std::optional<std::string> Unscramble(std::string_view scrambled);

// The plain request text (bytes as sent) of a whole form body, or nullopt
// when it is not a well-formed sign-in body: the key characters in place,
// and the Base64 text in lines of 76 characters, each ended by CR LF.
std::optional<std::string> DecodeSignInBody(std::string_view body);

// "a=1;b=2" -> {a:1, b:2}; a field without "=" is kept with an empty value.
std::map<std::string, std::string> SplitFields(std::string_view text);

}  // namespace devservice

// The devservice's reading of a sign-in body under arbitrary bytes, and the
// client's encoding of arbitrary request texts read back by it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/sign_in_request.h"
#include "accounts.h"
#include "sign_in_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  static const devservice::AccountData accounts = devservice::LoadAccountData(
      R"({"accounts":[{"username":"a","password":"b","srvid":"1"}],"nodes":[{"area":"jp"}]})");
  if (auto text = devservice::DecodeSignInBody(in)) {
    devservice::AnswerSignIn(accounts, devservice::SplitFields(*text));
  }
  devservice::DecodeSignInBody(std::string(devservice::kBodyPrefix) + in);
  if (!in.empty()) {
    auto back = devservice::DecodeSignInBody(kSignInBodyPrefix + EncodeSignInText(in));
    if (!back || *back != in) __builtin_trap();
  }
  try {
    devservice::LoadAccountData(in);
  } catch (const std::exception&) {
  }
  return 0;
}

// volan-remember CONFIG_INI USER
//   reads the password from stdin (one line; never from the command line,
//   where other users could see it) and stores USER and the password as the
//   client's remembered sign-in in CONFIG_INI, protected as the client
//   protects it (on Linux the keyring, or the key file named by
//   VOLAN_SECRET_KEY_FILE when there is no session bus). Other keys of the
//   file are kept.
#include <cstdio>
#include <iostream>
#include <string>

#include "settings/setting_store.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[2][0] == '\0') {
    std::fputs("usage: volan-remember CONFIG_INI USER < password\n", stderr);
    return 2;
  }
  std::string password;
  if (!std::getline(std::cin, password) || password.empty()) {
    std::fputs("volan-remember: no password on stdin\n", stderr);
    return 2;
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  SettingStore store(argv[1]);
  store.Load();
  store.SetUsername(argv[2]);
  store.SetRememberPw(true);
  store.SetPassword(password);
  store.Save();
  // Read back: a password the platform could not protect is not stored.
  SettingStore check(argv[1]);
  check.Load();
  if (check.Username() != argv[2] || check.Password() != password) {
    std::fprintf(stderr, "volan-remember: the password could not be stored in %s\n", argv[1]);
    return 1;
  }
  return 0;
}

// The connector tests' peers as a program of their own, for tests written in
// other languages (the page's browser tests): starts lighttpd with WebDAV and
// the canned server on loopback, prints one JSON line
//   {"url":…,"root":…,"pid":…,"canned":…}
// and stops both by their process ids when its standard input ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "peer.h"

int main() {
  app_common::testing::Lighttpd dav;
  app_common::testing::CannedServer canned;
  if (!dav.ok() || !canned.ok()) {
    std::fprintf(stderr, "dav_peer: %s did not start\n", dav.ok() ? "the canned server" : "lighttpd");
    return 1;
  }
  // The paths are the test's own temporary folders: no quoting is needed
  // beyond what a temporary name can hold, but quote anyway.
  auto quoted = [](const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  };
  std::cout << "{\"url\":" << quoted(dav.url()) << ",\"root\":" << quoted(dav.root().string())
            << ",\"pid\":" << dav.pid() << ",\"canned\":" << quoted(canned.url()) << "}" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

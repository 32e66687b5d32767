// Markers in output that arrives in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vpn/openvpn_markers.h"

namespace {

// The marker the table looks for, fed both whole and split across pieces.
constexpr const char* kDone = "Initialization Sequence Completed";

// For each piece in turn: whether the marker counts for that piece.
std::vector<bool> SeenPerPiece(const std::vector<std::string>& pieces, const char* marker) {
  // One scanner for the whole sequence, so the tail it keeps after one Feed joins the start of the
  // next piece.
  openvpn::MarkerScanner scanner;
  std::vector<bool> seen;
  for (const std::string& p : pieces) {
    scanner.Feed(p);
    // Seen is asked after every Feed, so each entry reports only the piece just fed, not the
    // history.
    seen.push_back(scanner.Seen(marker));
  }
  return seen;
}

// Each case lists the pieces in order and, for each one, whether the marker is reported right
// after it. Only the piece in which the marker ends reports it. A 200-byte piece between the
// halves pushes the first half out of the kept tail, while an empty piece leaves the tail
// untouched.
TEST(MarkerScanner, FindsEachMarkerOnceInThePieceWhereItEnds) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<bool> seen;
  } cases[] = {
      {"whole in one piece", {"x Initialization Sequence Completed\n"}, {true}},
      {"split in two", {"12:00 Initialization Seq", "uence Completed\n"}, {false, true}},
      {"split after its first letter", {"I", "nitialization Sequence Completed"}, {false, true}},
      {"split before its last letter", {"Initialization Sequence Complete", "d"}, {false, true}},
      {"spread over many small pieces",
       {"Initi", "aliza", "tion ", "Seque", "nce C", "omple", "ted"},
       {false, false, false, false, false, false, true}},
      {"not seen again in the next piece", {kDone, "more output\n"}, {true, false}},
      {"seen again when printed again", {kDone, std::string("x") + kDone}, {true, true}},
      {"a long piece between the halves breaks it",
       {"Initialization Seq", std::string(200, '-'), "uence Completed"}, {false, false, false}},
      {"empty pieces do not lose the tail",
       {"Initialization Seq", "", "uence Completed"}, {false, false, true}},
      {"nothing", {"", "abc"}, {false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(SeenPerPiece(c.pieces, kDone), c.seen) << c.name;
}

// After the first Feed, "Error" lies wholly inside the tail the scanner keeps. Feeding "\n" must
// not report it again from that tail, while "Err" followed by "or again" completes a new
// occurrence across two pieces.
TEST(MarkerScanner, ShortMarkerInsideTheKeptTailIsNotCountedTwice) {
  openvpn::MarkerScanner scanner;
  scanner.Feed("TLS Error: handshake failed");
  EXPECT_TRUE(scanner.Seen("Error"));
  scanner.Feed("\n");
  EXPECT_FALSE(scanner.Seen("Error"));
  scanner.Feed("Err");
  scanner.Feed("or again");
  EXPECT_TRUE(scanner.Seen("Error"));
}

// The result is the length of the longest end of the text that begins the marker. For "EnEn",
// "nEn" does not begin the marker but "En" does, so 2. Text holding the whole marker at its end
// gives 0.
TEST(MarkerStartAtEnd, LongestEndThatBeginsTheMarker) {
  const struct {
    const char* text;
    size_t held;
  } cases[] = {
      {"log line\nEnter Auth User", 15}, {"E", 1}, {"xE", 1}, {"Enter Auth Username:", 0},
      {"Enter Auth Username", 19},      {"line\n", 0}, {"", 0},  {"EnEn", 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(openvpn::MarkerStartAtEnd(c.text, "Enter Auth Username:"), c.held) << c.text;
}

// Reset drops the held "Enter Auth User", so "name:" alone cannot complete the marker.
TEST(MarkerScanner, ResetForgetsTheTail) {
  openvpn::MarkerScanner scanner;
  scanner.Feed("Enter Auth User");
  scanner.Reset();
  scanner.Feed("name:");
  EXPECT_FALSE(scanner.Seen("Enter Auth Username:"));
}

}  // namespace

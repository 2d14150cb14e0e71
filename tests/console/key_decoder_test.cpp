/*
 * Feeds terminal bytes to a decoder and compares the key presses that come out. Most checks go
 * through decode(), which plays bursts with their gaps into a fresh decoder, lets a long idle time
 * pass and requires that nothing is left waiting. Time is passed in as numbers, so no test sleeps
 * or depends on the speed of the machine. Tests of a half-finished state, or of a decoder with its
 * own delay or key strings, call feed() and expire() themselves. Both take the time since the last
 * feed, not a time of day.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace glim {
namespace {

using Keys = std::vector<KeyPress>;

// One burst of bytes arriving `ms` after the previous burst.
struct Burst {
  std::string bytes;
  std::int64_t ms = 0;
};

// Feeds the bursts, then lets enough idle time pass for anything waiting to resolve.
Keys decode(const std::vector<Burst>& bursts) {
  KeyDecoder decoder;
  Keys out;
  for (const Burst& burst : bursts) {
    // The gap goes in together with the bytes, so the decoder can finish something that waited too
    // long before it reads the new burst.
    Keys keys = decoder.feed(burst.bytes, burst.ms);
    out.insert(out.end(), keys.begin(), keys.end());
  }
  // A trailing lone Esc comes out only here, and an unfinished sequence is dropped here; without
  // this step keys at the end of the input would be missing.
  Keys rest = decoder.expire(1000);
  out.insert(out.end(), rest.begin(), rest.end());
  EXPECT_FALSE(decoder.pending());
  return out;
}

// Writes keys as byte values for failure messages, since many of them are control bytes: a typed
// "a" becomes [97] and a pasted Enter [pasted 13].
std::string printable(const Keys& keys) {
  std::string text;
  for (const KeyPress& press : keys) {
    text += press.pasted ? "[pasted " : "[";
    for (std::size_t i = 0; i < press.key.size(); ++i) {
      if (i > 0) text += ' ';
      // Where char is signed, byte 0x82 would print as -126 without the cast; with it the text
      // reads 130.
      text += std::to_string(static_cast<unsigned char>(press.key[i]));
    }
    text += ']';
  }
  return text;
}

// A bare string in a key list stands for a typed key, so only the pasted ones need this helper.
KeyPress pasted(const std::string& key) { return KeyPress(key, true); }

struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
};

// Kept apart from the text that follows it because a hex escape takes in every hex digit after it:
// "\x1ba" would be read as one oversized escape, not as Esc and 'a'. Being a std::string, it also
// lets the rows join their pieces with +.
const std::string kEsc = "\x1b";

TEST(KeyDecoder, DecodesEachFormInOneBurst) {
  // Each row arrives as one burst, so an Esc followed by a byte counts as Alt or as the start of a
  // sequence, not as a key of its own. Modifiers are dropped: Esc [1;5A is a plain up arrow. Esc
  // [1;nR is ambiguous between F3 and a cursor report for row 1; the rows take 2 and 16 as F3, and
  // 1, 17, 80 and 255 as reports. Rows for swallowed input end in an ordinary key where it matters
  // that decoding resumes right after it, as with the mouse report Esc [M and its three bytes.
  const std::vector<Case> cases = {
      {"printable", "aZ7 ~", {"a", "Z", "7", " ", "~"}},
      {"enter CR", "\r", {"\r"}},
      {"enter LF", "\n", {"\r"}},
      {"CR LF is one Enter", "\r\n", {"\r"}},
      {"two Enters", "\r\r", {"\r", "\r"}},
      {"backspace", "\x08\x7f", {"\x08", "\x08"}},
      {"tab", "\t", {"\t"}},
      {"ctrl-c ctrl-y ctrl-s", "\x03\x19\x13", {"\x03", "\x19", "\x13"}},
      {"xterm arrows",
       kEsc + "[A" + kEsc + "[B" + kEsc + "[C" + kEsc + "[D",
       {keys::up(), keys::down(), keys::right(), keys::left()}},
      {"application arrows",
       kEsc + "OA" + kEsc + "OB" + kEsc + "OC" + kEsc + "OD",
       {keys::up(), keys::down(), keys::right(), keys::left()}},
      {"modified arrows",
       kEsc + "[1;5A" + kEsc + "[1;2D" + kEsc + "[1;3C",
       {keys::up(), keys::left(), keys::right()}},
      {"xterm home end",
       kEsc + "[H" + kEsc + "[F" + kEsc + "OH" + kEsc + "OF" + kEsc + "[1;5H",
       {keys::extended(71), keys::extended(79), keys::extended(71), keys::extended(79),
        keys::extended(71)}},
      {"vt220 editing keys",
       kEsc + "[1~" + kEsc + "[2~" + kEsc + "[3~" + kEsc + "[4~" + kEsc + "[5~" + kEsc + "[6~",
       {keys::extended(71), keys::extended(82), keys::extended(83), keys::extended(79),
        keys::extended(73), keys::extended(81)}},
      {"modified vt220 key",
       kEsc + "[5;5~" + kEsc + "[3;2~",
       {keys::extended(73), keys::extended(83)}},
      {"rxvt home end", kEsc + "[7~" + kEsc + "[8~", {keys::extended(71), keys::extended(79)}},
      {"rxvt modified",
       kEsc + "[3$" + kEsc + "[5^" + kEsc + "[a" + kEsc + "Od",
       {keys::extended(83), keys::extended(73), keys::up(), keys::left()}},
      {"F1-F4 SS3",
       kEsc + "OP" + kEsc + "OQ" + kEsc + "OR" + kEsc + "OS",
       {keys::f(1), keys::f(2), keys::f(3), keys::f(4)}},
      {"F1 modified", kEsc + "[1;2P" + kEsc + "O5S", {keys::f(1), keys::f(4)}},
      {"F1-F12 vt220",
       kEsc + "[11~" + kEsc + "[12~" + kEsc + "[13~" + kEsc + "[14~" + kEsc + "[15~" + kEsc +
           "[17~" + kEsc + "[18~" + kEsc + "[19~" + kEsc + "[20~" + kEsc + "[21~" + kEsc + "[23~" +
           kEsc + "[24~",
       {keys::f(1), keys::f(2), keys::f(3), keys::f(4), keys::f(5), keys::f(6), keys::f(7),
        keys::f(8), keys::f(9), keys::f(10), keys::f(11), keys::f(12)}},
      {"F11 F12 codes", kEsc + "[23~" + kEsc + "[24~", {keys::extended(133), keys::extended(134)}},
      {"linux console F1-F5",
       kEsc + "[[A" + kEsc + "[[B" + kEsc + "[[C" + kEsc + "[[D" + kEsc + "[[E",
       {keys::f(1), keys::f(2), keys::f(3), keys::f(4), keys::f(5)}},
      {"keypad application mode",
       kEsc + "OM" + kEsc + "Op" + kEsc + "Oy" + kEsc + "Ok",
       {"\r", "0", "9", "+"}},
      {"shift-tab", kEsc + "[Z", {keys::extended(15)}},
      {"unknown final dropped", kEsc + "[5X" + "a", {"a"}},
      {"unknown number dropped", kEsc + "[99~" + kEsc + "[25~" + "b", {"b"}},
      {"private sequence dropped", kEsc + "[?1;2c" + kEsc + "[<0;10;5M" + "c", {"c"}},
      {"bracketed paste marks dropped, the keys between them pasted",
       "a" + kEsc + "[200~hi" + kEsc + "[201~" + "b",
       {"a", pasted("h"), pasted("i"), "b"}},
      {"Enter, Esc and keys inside a paste are pasted",
       kEsc + "[200~x\r\x03" + kEsc + "[A" + kEsc + "q\x1a" + kEsc + kEsc + "[201~\r",
       {pasted("x"), pasted("\r"), pasted("\x03"), pasted(keys::up()), pasted(keys::extended(16)),
        pasted("\x1a"), pasted(kEsc), "\r"}},
      {"unknown SS3 dropped", kEsc + "Oz" + "d", {"d"}},
      {"overlong parameters dropped", kEsc + "[111111111111111111111111111111~e", {"e"}},
      {"control byte breaks a sequence", kEsc + "[1\r", {"\r"}},
      {"Esc Esc", kEsc + kEsc, {kEsc, kEsc}},
      {"Esc then sequence", kEsc + kEsc + "[A", {kEsc, keys::up()}},
      {"Alt-letters are extended keys",
       kEsc + "q" + kEsc + "p" + kEsc + "a" + kEsc + "l" + kEsc + "z" + kEsc + "m" + kEsc + "x",
       {keys::extended(16), keys::extended(25), keys::extended(30), keys::extended(38),
        keys::extended(44), keys::extended(50), keys::extended(45)}},
      {"Alt-Shift-letter is the same Alt key",
       kEsc + "Q" + kEsc + "M",
       {keys::extended(16), keys::extended(50)}},
      {"Alt-digits 120-129",
       kEsc + "1" + kEsc + "2" + kEsc + "9" + kEsc + "0",
       {keys::extended(120), keys::extended(121), keys::extended(128), keys::extended(129)}},
      {"Alt-minus Alt-equals", kEsc + "-" + kEsc + "=", {keys::extended(130), keys::extended(131)}},
      {"Esc then a key without an Alt form is that key alone",
       kEsc + "!" + kEsc + " " + kEsc + "\x03" + kEsc + "~",
       {"!", " ", "\x03", "~"}},
      {"Esc then a UTF-8 letter is the letter",
       kEsc + "\xc3\xa9" + kEsc + "\xc3\x9c",
       {"\x82", "\x9a"}},
      {"Alt-Backspace as Esc DEL and Esc BS",
       kEsc + "\x7f" + kEsc + "\x08",
       {keys::extended(14), keys::extended(14)}},
      {"Alt-Enter as Esc CR and Esc LF",
       kEsc + "\r" + kEsc + "\n",
       {keys::extended(28), keys::extended(28)}},
      {"Alt-Enter then LF is one key", kEsc + "\r\n" + "a", {keys::extended(28), "a"}},
      {"Alt-Tab", kEsc + "\t", {keys::extended(165)}},
      {"DCS reply swallowed", kEsc + "P1$r0;1m" + kEsc + "\\" + "a", {"a"}},
      {"OSC reply ended by BEL swallowed", kEsc + "]11;rgb:0000/0000/0000\x07" + "b", {"b"}},
      {"OSC reply ended by ST swallowed", kEsc + "]10;rgb:ffff/ffff/ffff" + kEsc + "\\c", {"c"}},
      {"APC PM SOS swallowed",
       kEsc + "_Gi=1;OK" + kEsc + "\\" + kEsc + "^private" + kEsc + "\\" + kEsc + "Xstart" + kEsc +
           "\\d",
       {"d"}},
      {"control string keeps Esc, Enter and digits inside",
       kEsc + "]0;x\r1\x03" + kEsc + "\\e",
       {"e"}},
      {"Alt-P and Alt-X typed before Enter or Esc",
       kEsc + "P\r" + kEsc + "X" + kEsc + "[A",
       {keys::extended(25), "\r", keys::extended(45), keys::up()}},
      {"Esc ] and Esc _ typed before Enter or Esc are the keys alone",
       kEsc + "]\r" + kEsc + "_" + kEsc,
       {"]", "\r", "_", kEsc}},
      {"CAN cancels a control string", kEsc + "Pabc\x18" + "f", {"f"}},
      {"Esc in a control string starts a new sequence", kEsc + "]0;t" + kEsc + "[A", {keys::up()}},
      {"X10 mouse report swallowed", kEsc + "[M !!" + kEsc + "[M\x20\x7f\x7f" + "g", {"g"}},
      {"SGR mouse report swallowed", kEsc + "[<0;10;5M" + kEsc + "[<0;10;5m" + "h", {"h"}},
      {"mode reports swallowed", kEsc + "[?2004;1$y" + kEsc + "[4;2$y" + "k", {"k"}},
      {"rxvt Shift-Del alone", kEsc + "[3$", {keys::extended(83)}},
      {"rxvt Shift-Del then a key", kEsc + "[3$" + "l", {keys::extended(83), "l"}},
      {"focus reports swallowed", kEsc + "[I" + kEsc + "[O" + "i", {"i"}},
      {"cursor position reports for row 1 are no F3",
       kEsc + "[1;1R" + kEsc + "[1;80R" + kEsc + "[1;17R" + kEsc + "[1;255R" + "j",
       {"j"}},
      {"F1-F4 with every xterm modifier",
       kEsc + "[1;2R" + kEsc + "[1;16R" + kEsc + "[1;5P" + kEsc + "[1;9S",
       {keys::f(3), keys::f(3), keys::f(1), keys::f(4)}},
      {"cursor position and device replies swallowed",
       kEsc + "[24;80R" + kEsc + "[?64;1;2c" + kEsc + "[>41;351;0c" + "j",
       {"j"}},
      {"utf-8 in code page 437", "\xc3\xa9\xc3\x9c\xc2\xa3", {"\x82", "\x9a", "\x9c"}},
      {"utf-8 box glyph", "\xe2\x95\x94", {"\xc9"}},
      {"utf-8 outside code page 437 dropped",
       "\xe2\x82\xac"
       "f"
       "\xf0\x9f\x98\x80"
       "g",
       {"f", "g"}},
      {"malformed utf-8 dropped",
       "\xc3"
       "h"
       "\x80\xbf"
       "\xc0\xaf"
       "\xff"
       "\xed\xa0\x80"
       "i",
       {"h", "i"}},
      {"C1 bytes dropped",
       "\x9b"
       "A"
       "\x8fP",
       {"A", "P"}},
      {"NUL dropped", std::string("\0j", 2), {"j"}},
  };
  // The UTF-8 rows show the conversion to code page 437: the bytes c3 a9 become the single byte
  // 82, while the euro sign has no place there and yields nothing. In the malformed row, c0 af is
  // an overlong form and ed a0 80 a surrogate, and neither may swallow the letter after it.
  for (const Case& c : cases) {
    Keys got = decode({{c.bytes, 0}});
    EXPECT_EQ(got, c.keys) << c.name << ": got " << printable(got) << " want " << printable(c.keys);
  }
}

// The decoder cannot know at once whether an Esc is the key or the start of a sequence, so it
// holds the byte back and tells the caller through pending() and delayMs() how long to wait.
TEST(KeyDecoder, LoneEscapeWaitsForItsDelay) {
  KeyDecoder decoder;
  // The 500 ms lie before the Esc and do not count towards its own wait, so nothing comes out yet.
  EXPECT_TRUE(decoder.feed(kEsc, 500).empty());
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.delayMs(), KeyDecoder::kEscapeDelayMs);
  // One millisecond short gives nothing and the exact delay gives the key, so the limit itself
  // counts as expired. Asking too early changes nothing.
  EXPECT_TRUE(decoder.expire(KeyDecoder::kEscapeDelayMs - 1).empty());
  EXPECT_EQ(decoder.expire(KeyDecoder::kEscapeDelayMs), Keys{kEsc});
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, EscapeThenALaterKeyIsTwoKeys) {
  // The second byte comes after the delay: the Esc is finished first and '[' is a key.
  constexpr std::int64_t kLate = KeyDecoder::kEscapeDelayMs;
  // No expire() is called between the bursts: feed() alone must see that the gap is over the delay
  // and give out the Esc before it looks at '['. Otherwise the two would start a sequence.
  EXPECT_EQ(decode({{kEsc, 0}, {"[", kLate + 15}}), (Keys{kEsc, "["}));
  EXPECT_EQ(decode({{kEsc, 0}, {"q", kLate + 5}}), (Keys{kEsc, "q"}));
  EXPECT_EQ(decode({{kEsc, 0}, {" ", kLate + 5}}), (Keys{kEsc, " "}));
  // Within the delay it is Alt and the key, or the key alone when it has no Alt form.
  EXPECT_EQ(decode({{kEsc, 0}, {"q", 5}}), Keys{keys::extended(16)});
  // Space has no Alt form, so the Esc is lost and only the space comes out; the same bytes with
  // the longer gap above give both keys.
  EXPECT_EQ(decode({{kEsc, 0}, {" ", 5}}), Keys{" "});
  EXPECT_EQ(decode({{kEsc, 0}, {"\x7f", 5}}), Keys{keys::extended(14)});
}

// A paste whose end mark never comes: after a pause the keys are typed ones again, so Esc ends
// the editor and the menus answer.
TEST(KeyDecoder, APasteWithoutItsEndMarkEndsAtAPause) {
  // A gap of 200 ms still belongs to the paste, so "c" is pasted; the 1000 ms before the Esc end
  // it.
  EXPECT_EQ(decode({{kEsc + "[200~ab", 0}, {"c", 200}, {kEsc, 1000}}),
            (Keys{pasted("a"), pasted("b"), pasted("c"), kEsc}));
  // The end mark that arrives after the pause is still recognised and dropped, and does not leak
  // into the keys as text.
  EXPECT_EQ(decode({{kEsc + "[200~a", 0}, {"x", 1000}, {kEsc + "[201~y", 0}}),
            (Keys{pasted("a"), "x", "y"}));
}

// Esc P and Esc X open control strings and Esc O opens a function-key sequence, but the same bytes
// are what Alt-Shift with these letters sends. With nothing after them within the delay they count
// as the Alt key.
TEST(KeyDecoder, AltShiftPAndXAloneAreAltKeysNotStrings) {
  EXPECT_EQ(decode({{kEsc + "P", 0}, {"a", KeyDecoder::kEscapeDelayMs + 15}}),
            (Keys{keys::extended(25), "a"}));
  EXPECT_EQ(decode({{kEsc + "X", 0}}), Keys{keys::extended(45)});
  EXPECT_EQ(decode({{kEsc + "O", 0}}), Keys{keys::extended(24)});
  // Esc ] also opens a string, but ']' has no Alt form, so the bare character is the key.
  EXPECT_EQ(decode({{kEsc + "]", 0}}), Keys{"]"});
  // Once the string has content it is a string, even when its end comes later.
  EXPECT_EQ(decode({{kEsc + "P1$r", 0}, {"0m" + kEsc + "\\k", 30}}), Keys{"k"});
}

// Only a text made up wholly of digits, and small enough to hold, is taken; 0 is a valid delay.
// Unset, empty, negative, trailing letters and the twenty-digit number, which is beyond 64 bits,
// all give the default of 100.
TEST(KeyDecoder, EscDelayFromTheEnvironment) {
  const std::vector<std::pair<const char*, std::int64_t>> cases = {
      {nullptr, 100}, {"", 100},    {"100", 100}, {"25", 25},    {"0", 0},
      {"5", 5},       {"abc", 100}, {"-5", 100},  {"10ms", 100}, {"99999999999999999999", 100}};
  for (const auto& [text, ms] : cases)
    EXPECT_EQ(KeyDecoder::escapeDelayFrom(text), ms) << (text ? text : "(unset)");
}

// An arrow over SSH: its bytes 20 to 90 ms apart are one key with the default wait.
TEST(KeyDecoder, ArrowSplitWithinTheDefaultWaitIsOneKey) {
  for (std::int64_t gap : {20, 50, 90}) {
    EXPECT_EQ(decode({{kEsc, 0}, {"[D", gap}}), Keys{keys::left()}) << gap;
    // Here each byte comes after its own gap, so at 90 ms the arrow takes 180 ms in all. It is
    // still one key, because the wait starts anew with each burst.
    EXPECT_EQ(decode({{kEsc, 0}, {"[", gap}, {"D", gap}}), Keys{keys::left()}) << gap;
  }
}

// With a delay of 300 the bytes "[A" at 200 ms still join their Esc, and a lone Esc comes out only
// at 300.
TEST(KeyDecoder, SlowLinkDelayKeepsASplitArrowWhole) {
  KeyDecoder slow(300);
  EXPECT_TRUE(slow.feed(kEsc, 0).empty());
  EXPECT_EQ(slow.delayMs(), 300);
  // A caller may ask early without harm: the Esc stays held, and the gap given to the next feed()
  // is again counted from the Esc, not from this call.
  EXPECT_TRUE(slow.expire(200).empty());
  EXPECT_EQ(slow.feed("[A", 200), Keys{keys::up()});
  EXPECT_TRUE(slow.feed(kEsc, 1000).empty());
  EXPECT_EQ(slow.expire(300), Keys{kEsc});
  // The rest of a started sequence waits at least as long as a lone Esc.
  EXPECT_TRUE(slow.feed(kEsc + "[1", 1000).empty());
  EXPECT_TRUE(slow.expire(250).empty());
  // The parts join to Esc [15;5~, which is F5 with a modifier.
  EXPECT_EQ(slow.feed("5;5~", 250), Keys{keys::f(5)});
}

// The key strings of a terminal description, as the terminal back end passes them in.
TEST(KeyDecoder, KeyStringsOfTheTerminalComeFirst) {
  // Some entries contradict the built-in table on purpose, to show which one wins. Esc [Z is
  // otherwise extended key 15 and Esc a is Alt-a, key 30, while Esc [25~ is otherwise dropped;
  // here they give 71, 79 and F11.
  const std::vector<KeyString> vt100 = {
      {kEsc + "OP", keys::f(1)},         {kEsc + "Ot", keys::f(5)},
      {kEsc + "Ou", keys::f(6)},         {kEsc + "Ov", keys::f(7)},
      {kEsc + "Ol", keys::f(8)},         {kEsc + "Ow", keys::f(9)},
      {kEsc + "Ox", keys::f(10)},        {kEsc + "OA", keys::up()},
      {kEsc + "[[E", keys::f(5)},        {kEsc + "[25~", keys::f(11)},
      {kEsc + "[Z", keys::extended(71)}, {kEsc + "a", keys::extended(79)},
      {"\x7f", keys::extended(83)},  // no Esc: never taken
  };
  // Forms the description does not name, such as Esc OQ or Esc b, must still decode as they do
  // without it. The DEL entry has no effect, so that byte stays a backspace.
  const std::vector<Case> cases = {
      {"vt100 F5-F10",
       kEsc + "Ot" + kEsc + "Ou" + kEsc + "Ov" + kEsc + "Ol" + kEsc + "Ow" + kEsc + "Ox",
       {keys::f(5), keys::f(6), keys::f(7), keys::f(8), keys::f(9), keys::f(10)}},
      {"built-in forms stay",
       kEsc + "OQ" + kEsc + "[B" + kEsc + "[17~" + kEsc + "Oy",
       {keys::f(2), keys::down(), keys::f(6), "9"}},
      {"described CSI forms",
       kEsc + "[25~" + kEsc + "[Z" + kEsc + "[[E",
       {keys::f(11), keys::extended(71), keys::f(5)}},
      {"described two-byte form",
       kEsc + "a" + kEsc + "b",
       {keys::extended(79), keys::extended(48)}},
      {"a string without Esc is ignored", "\x7f", {"\x08"}},
  };
  for (const Case& c : cases) {
    // decode() builds a decoder without key strings, so its steps are repeated here with one that
    // has them.
    KeyDecoder decoder(KeyDecoder::kEscapeDelayMs, vt100);
    Keys got = decoder.feed(c.bytes, 0);
    Keys rest = decoder.expire(1000);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, c.keys) << c.name << ": got " << printable(got) << " want " << printable(c.keys);
  }
}

// A read may end at any byte, so the decoder has to keep its state between calls: within the
// introducer, within a number such as the 15 of F5, and between the two bytes of a UTF-8 letter.
TEST(KeyDecoder, SequenceSplitAcrossReads) {
  EXPECT_EQ(decode({{kEsc, 0}, {"[", 3}, {"A", 2}}), Keys{keys::up()});
  EXPECT_EQ(decode({{kEsc + "[1", 0}, {"5", 1}, {";5", 1}, {"~", 1}}), Keys{keys::f(5)});
  EXPECT_EQ(decode({{kEsc + "O", 0}, {"P", 10}}), Keys{keys::f(1)});
  EXPECT_EQ(decode({{"\xc3", 0}, {"\xa9", 10}}), Keys{"\x82"});
}

// A sequence that has begun waits longer than a lone Esc: at kEscapeDelayMs it is still pending,
// at kSequenceDelayMs it is discarded. Its bytes are never handed out as keys.
TEST(KeyDecoder, StalledSequenceIsDroppedNotLeaked) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed(kEsc + "[1;", 0).empty());
  EXPECT_TRUE(decoder.expire(KeyDecoder::kEscapeDelayMs).empty());
  EXPECT_TRUE(decoder.pending());
  EXPECT_TRUE(decoder.expire(KeyDecoder::kSequenceDelayMs).empty());
  EXPECT_FALSE(decoder.pending());
  // Shows that the state is really cleared: had "Esc [1;" still been held, "5A" would have
  // completed it to an up arrow.
  EXPECT_EQ(decoder.feed("5A", 0), (Keys{"5", "A"}));
}

// Only an LF that comes right behind its CR belongs to the same Enter. After 200 ms it is a key
// press of its own, after 1 ms it is not.
TEST(KeyDecoder, LateLineFeedAfterCrIsItsOwnEnter) {
  EXPECT_EQ(decode({{"\r", 0}, {"\n", 200}}), (Keys{"\r", "\r"}));
  EXPECT_EQ(decode({{"\r", 0}, {"\n", 1}}), Keys{"\r"});
}

}  // namespace
}  // namespace glim

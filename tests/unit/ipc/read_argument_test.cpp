/*
 * Exercises ArgumentReader, which reads typed members (i64, f64, boolean, string) from an
 * invocation's JSON body and returns an empty optional on failure. It keeps only the first failure
 * as the text "invalid args `key` for command `name`: reason". A table of bodies is run through
 * read_one, which turns each read into either the value as JSON text or the error. Wrong-type
 * reads are then used on purpose to check how found floats and texts are written inside those
 * errors, and in which of the two wordings. Later tests check that the first failure sticks across
 * several reads and several fail calls.
 */
#include "host/ipc/read_argument.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

namespace varu {
namespace {

// Chooses which reader method read_one calls.
enum class Type { I64, F64, Bool, String };

struct ReadCase {
  const char* body;  // JSON text; nullptr for a raw-bytes body
  Type type;
  const char* key;
  // Either the expected reason (after "invalid args `key` for command `cmd`: ")
  // or, when empty, the expected value printed as JSON.
  std::string reason;
  // Compared only when reason is empty.
  std::string value = {};
};

// A null body becomes raw bytes, to check the refusal of a bytes payload.
Invocation invocation_of(const std::string& name, const char* body) {
  Invocation invocation;
  invocation.name = name;
  if (body)
    invocation.body = Json::parse(body);
  else
    invocation.body = RawBytes{1, 2, 3};
  return invocation;
}

// Reads one argument and answers the value as JSON text, or the error text.
std::variant<std::string, std::string> read_one(ArgumentReader& args, Type type, const char* key) {
  // Stays null unless the read succeeds.
  Json value;
  switch (type) {
    case Type::I64: if (auto v = args.i64(key)) value = *v; break;
    case Type::F64: if (auto v = args.f64(key)) value = *v; break;
    case Type::Bool: if (auto v = args.boolean(key)) value = *v; break;
    case Type::String: if (auto v = args.string(key)) value = *v; break;
  }
  // Both alternatives are std::string, so in_place_index is needed to say which one is meant;
  // index 1 is the error.
  if (!args.ok()) return std::variant<std::string, std::string>(std::in_place_index<1>, args.error());
  return std::variant<std::string, std::string>(std::in_place_index<0>, value.dump());
}

// Integers: i64 bounds pass, and 2^63 and u64 max fail as integers. Numbers beyond u64 or below
// i64 reach the reader only as floats, and whole floats such as 7.0 or 1e2 are refused as i64. f64
// takes integers, booleans take no numbers or texts, and a key must match exactly in case inside
// an object. Extra members are ignored.
const ReadCase kCases[] = {
    // integers
    {R"({"noteId": 7})", Type::I64, "noteId", "", "7"},
    {R"({"noteId": -5})", Type::I64, "noteId", "", "-5"},
    {R"({"noteId": 9223372036854775807})", Type::I64, "noteId", "", "9223372036854775807"},
    {R"({"noteId": -9223372036854775808})", Type::I64, "noteId", "", "-9223372036854775808"},
    {R"({"noteId": 9223372036854775808})", Type::I64, "noteId",
     "invalid value: integer `9223372036854775808`, expected i64"},
    {R"({"noteId": 18446744073709551615})", Type::I64, "noteId",
     "invalid value: integer `18446744073709551615`, expected i64"},
    // beyond u64 and below i64 the JSON parser only has a float to give
    {R"({"noteId": 18446744073709551616})", Type::I64, "noteId",
     "invalid type: floating point `1.8446744073709552e19`, expected i64"},
    {R"({"noteId": -9223372036854775809})", Type::I64, "noteId",
     "invalid type: floating point `-9.223372036854776e18`, expected i64"},
    {R"({"noteId": 7.5})", Type::I64, "noteId", "invalid type: floating point `7.5`, expected i64"},
    {R"({"noteId": 7.0})", Type::I64, "noteId", "invalid type: floating point `7.0`, expected i64"},
    {R"({"noteId": 1e2})", Type::I64, "noteId", "invalid type: floating point `100.0`, expected i64"},
    {R"({"noteId": "7"})", Type::I64, "noteId", "invalid type: string \"7\", expected i64"},
    {R"({"noteId": true})", Type::I64, "noteId", "invalid type: boolean `true`, expected i64"},
    {R"({"noteId": null})", Type::I64, "noteId", "invalid type: null, expected i64"},
    {R"({"noteId": [7]})", Type::I64, "noteId", "invalid type: sequence, expected i64"},
    {R"({"noteId": {"id": 7}})", Type::I64, "noteId", "invalid type: map, expected i64"},
    // numbers: integers are read as floats
    {R"({"x": 120})", Type::F64, "x", "", "120.0"},
    {R"({"x": -3})", Type::F64, "x", "", "-3.0"},
    {R"({"x": 2.25})", Type::F64, "x", "", "2.25"},
    {R"({"x": 18446744073709551615})", Type::F64, "x", "", "1.8446744073709552e+19"},
    {R"({"x": "1"})", Type::F64, "x", "invalid type: string \"1\", expected f64"},
    {R"({"x": false})", Type::F64, "x", "invalid type: boolean `false`, expected f64"},
    {R"({"x": null})", Type::F64, "x", "invalid type: null, expected f64"},
    // booleans: no conversion from numbers or strings
    {R"({"isTop": true})", Type::Bool, "isTop", "", "true"},
    {R"({"isTop": 1})", Type::Bool, "isTop", "invalid type: integer `1`, expected a boolean"},
    {R"({"isTop": -1})", Type::Bool, "isTop", "invalid type: integer `-1`, expected a boolean"},
    {R"({"isTop": null})", Type::Bool, "isTop", "invalid type: null, expected a boolean"},
    {R"({"isTop": "true"})", Type::Bool, "isTop", "invalid type: string \"true\", expected a boolean"},
    {R"({"isTop": 0.0})", Type::Bool, "isTop", "invalid type: floating point `0.0`, expected a boolean"},
    // texts
    {R"({"bgColor": ""})", Type::String, "bgColor", "", R"("")"},
    {R"({"bgColor": "#ffffff"})", Type::String, "bgColor", "", R"("#ffffff")"},
    {R"({"bgColor": 5})", Type::String, "bgColor", "invalid type: integer `5`, expected a string"},
    {R"({"bgColor": ["#fff"]})", Type::String, "bgColor", "invalid type: sequence, expected a string"},
    {R"({"bgColor": {}})", Type::String, "bgColor", "invalid type: map, expected a string"},
    // the key must be present exactly, in an object
    {R"({"NoteId": 7})", Type::I64, "noteId", "command cmd missing required key noteId"},
    {R"({"noteid": 7})", Type::I64, "noteId", "command cmd missing required key noteId"},
    {R"({})", Type::I64, "noteId", "command cmd missing required key noteId"},
    {R"([7])", Type::I64, "noteId", "command cmd missing required key noteId"},
    {R"(null)", Type::I64, "noteId", "command cmd missing required key noteId"},
    {R"(7)", Type::I64, "noteId", "command cmd missing required key noteId"},
    {R"("noteId")", Type::I64, "noteId", "command cmd missing required key noteId"},
    {R"({"noteId": 7, "extra": [1, {"a": null}], "bgColor": 3})", Type::I64, "noteId", "", "7"},
    {nullptr, Type::I64, "noteId",
     "command cmd expected a value for key noteId but the IPC call used a bytes payload"},
};

// Builds each body as a command named "cmd" and prefixes every expected reason with the argument
// and command names.
TEST(ReadArgument, ReadsOrRefusesEachTypeAsTheContractSays) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body ? c.body : "<raw bytes>");
    auto invocation = invocation_of("cmd", c.body);
    ArgumentReader args(invocation);
    auto result = read_one(args, c.type, c.key);
    if (c.reason.empty()) {
      ASSERT_EQ(result.index(), 0u) << std::get<1>(result);
      EXPECT_EQ(std::get<0>(result), c.value);
    } else {
      ASSERT_EQ(result.index(), 1u) << std::get<0>(result);
      EXPECT_EQ(std::get<1>(result), "invalid args `" + std::string(c.key) + "` for command `cmd`: " + c.reason);
    }
  }
}

// Found floats are written as the shortest text that reads back the same,
// laid out the way pages have always seen them (a ".0" on whole numbers,
// an exponent only for very large or very small magnitudes).
TEST(ReadArgument, WritesFoundFloatsInTheirShortestForm) {
  // Pairs of the number in the body and its expected text. For example, 1e15 is written in full
  // with ".0" but 1e16 gets an exponent, 1.5e-5 is written 0.000015 while 1e-7 keeps its exponent,
  // and 9007199254740993 becomes its nearest double, 9007199254740992.0.
  const std::pair<const char*, const char*> forms[] = {
      {"0.1", "0.1"},
      {"0.3", "0.3"},
      {"-7.5", "-7.5"},
      {"-0.0", "-0.0"},
      {"0.0", "0.0"},
      {"1e300", "1e300"},
      {"1.5e300", "1.5e300"},
      {"1e-7", "1e-7"},
      {"1.25e-6", "1.25e-6"},
      {"1.5e-5", "0.000015"},
      {"0.0001", "0.0001"},
      {"1e15", "1000000000000000.0"},
      {"1e16", "1e16"},
      {"123456.789", "123456.789"},
      {"1.7976931348623157e308", "1.7976931348623157e308"},
      {"5e-324", "5e-324"},
      {"9007199254740993.0", "9007199254740992.0"},
  };
  for (const auto& [json, text] : forms) {
    SCOPED_TRACE(json);
    // The number is placed under noteId, so the i64 read fails and the error shows how the float
    // is written.
    auto invocation = invocation_of("cmd", (std::string(R"({"noteId": )") + json + "}").c_str());
    ArgumentReader args(invocation);
    // The returned optional is ignored; only the error text is checked.
    args.i64("noteId");
    EXPECT_EQ(args.error(),
              std::string("invalid args `noteId` for command `cmd`: invalid type: floating point `") + text +
                  "`, expected i64");
  }
}

TEST(ReadArgument, QuotesFoundTextsWithEscapes) {
  const std::pair<const char*, const char*> forms[] = {
      {R"("7")", R"("7")"},
      {R"("")", R"("")"},
      {R"("say \"hi\"")", R"("say \"hi\"")"},
      {R"("back\\slash")", R"("back\\slash")"},
      {R"("a\nb\tc\rd")", R"("a\nb\tc\rd")"},
      {R"("nul\u0000")", R"("nul\0")"},
      {R"("esc\u001b del\u007f")", R"("esc\u{1b} del\u{7f}")"},
      {R"("it's")", R"("it's")"},
      {R"("便签 é")", R"("便签 é")"},
      {R"("\u0301x")", R"("\u{301}x")"},
      {R"("zero\u200bwidth")", R"("zero\u{200b}width")"},
  };
  for (const auto& [json, text] : forms) {
    SCOPED_TRACE(json);
    auto invocation = invocation_of("cmd", (std::string(R"({"isTop": )") + json + "}").c_str());
    ArgumentReader args(invocation);
    args.boolean("isTop");
    EXPECT_EQ(args.error(), std::string("invalid args `isTop` for command `cmd`: invalid type: string ") + text +
                                ", expected a boolean");
  }
}

TEST(ReadArgument, AMalformedByteInAStringNeverBreaksTheText) {
  Invocation invocation;
  invocation.name = "cmd";
  // Built in code rather than parsed, so the malformed bytes reach the reader without the JSON
  // parser refusing them.
  invocation.body = Json{{"isTop", std::string("a\xff\xc3")}};
  ArgumentReader args(invocation);
  args.boolean("isTop");
  // Each of the two malformed bytes appears as the same three-byte sequence, so the error stays
  // well-formed text.
  EXPECT_EQ(args.error(),
            "invalid args `isTop` for command `cmd`: invalid type: string \"a\xEF\xBF\xBD\xEF\xBF\xBD\", expected a boolean");
}

TEST(ReadArgument, StopsAtTheFirstFailureAndKeepsItsText) {
  auto invocation = invocation_of("create_note_window", R"({"x": 1, "bgColor": "#fff"})");
  ArgumentReader args(invocation);
  // noteId is missing, and that failure is the one kept.
  EXPECT_FALSE(args.i64("noteId"));
  // Even a key that is present and well-typed yields nothing once the reader has failed.
  EXPECT_FALSE(args.f64("x")) << "a valid later key is not read after a failure";
  EXPECT_FALSE(args.boolean("isTop"));
  EXPECT_FALSE(args.ok());
  EXPECT_EQ(args.error(),
            "invalid args `noteId` for command `create_note_window`: command create_note_window missing required "
            "key noteId");
}

TEST(ReadArgument, ReadsSeveralKeysInTurn) {
  // Members are read by name, in an order unrelated to the body's order, and integers read as f64
  // come back as doubles.
  auto invocation =
      invocation_of("update_note_window", R"({"isTop": false, "h": 2, "w": 1.5, "y": -4, "x": 3, "noteId": 9})");
  ArgumentReader args(invocation);
  EXPECT_EQ(args.i64("noteId"), 9);
  EXPECT_EQ(args.f64("x"), 3.0);
  EXPECT_EQ(args.f64("y"), -4.0);
  EXPECT_EQ(args.f64("w"), 1.5);
  EXPECT_EQ(args.f64("h"), 2.0);
  EXPECT_EQ(args.boolean("isTop"), false);
  EXPECT_TRUE(args.ok());
  // The error is empty while every read succeeds.
  EXPECT_EQ(args.error(), "");
}

// The constructor takes a command name, the argument JSON and a wording. The two wordings agree on
// most reasons but differ on 1e300, written with or without "+", and on one code point that
// decoder escapes and display writes as it is.
TEST(ReadArgument, AnOperationsArgumentsAreReadUnderItsNameInItsWording) {
  struct Case {
    const char* args;
    const char* decoder;  // reason in the native commands' wording
    const char* display;  // reason in the SQL bridge's wording
  };
  const Case cases[] = {
      {R"({})", "command select missing required key db", "command select missing required key db"},
      {R"([])", "command select missing required key db", "command select missing required key db"},
      {R"({"db": 7})", "invalid type: integer `7`, expected a boolean", "invalid type: integer `7`, expected a boolean"},
      {R"({"db": 1e300})", "invalid type: floating point `1e300`, expected a boolean",
       "invalid type: floating point `1e+300`, expected a boolean"},
      {"{\"db\": \"a\\u007fb\"}", "invalid type: string \"a\\u{7f}b\", expected a boolean",
       "invalid type: string \"a\\u{7f}b\", expected a boolean"},
      {"{\"db\": \"\\u0085\"}", "invalid type: string \"\\u{85}\", expected a boolean",
       "invalid type: string \"\u0085\", expected a boolean"},
  };
  for (const Case& c : cases) {
    const Json args = Json::parse(c.args);
    for (const auto& [wording, reason] : {std::pair{ValueWording::decoder, c.decoder},
                                          std::pair{ValueWording::display, c.display}}) {
      ArgumentReader reader("select", args, wording);
      EXPECT_FALSE(reader.boolean("db"));
      // invalid_args builds the same full "invalid args ..." text that the reader produces.
      EXPECT_EQ(reader.error(), invalid_args("select", "db", reason)) << c.args;
    }
  }
}

// find returns a pointer to a member, or nullptr when it is absent, and never records an error. Of
// the fail and fail_missing calls, only the first one sets the text.
TEST(ReadArgument, AHandlersOwnReasonKeepsTheFirstFailure) {
  const Json args = Json::parse(R"({"event": "", "target": 3})");
  ArgumentReader reader("emit_to", args);
  EXPECT_EQ(reader.find("missing"), nullptr);
  ASSERT_NE(reader.find("target"), nullptr);
  EXPECT_TRUE(reader.ok()) << "finding a member is never an error";
  reader.fail("event", "expected a non-empty string");
  reader.fail("target", "expected a window label");
  reader.fail_missing("payload");
  EXPECT_EQ(reader.error(), "invalid args `event` for command `emit_to`: expected a non-empty string");
}

}  // namespace
}  // namespace varu

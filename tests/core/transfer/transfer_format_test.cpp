#include "core/transfer/transfer_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace core::transfer {
namespace {

// Dereferences the parse result unchecked, so it is only for literals that are valid numbers.
Decimal dec(const char *s) { return *Decimal::parse(s); }

// A line item record of a claim, with a double quote and a pound sign in the grower's name.
Record claimLine() {
  // Columns that are not set here stay blank, zero or false, and the exact text expected below
  // shows how each of those is written.
  Record r(claimLayout());
  r.setNumber("client_id", 12);
  r.setText("policy", "P-100");
  r.setText("c_name", "Green \"Acres\" Nursery \xA3 Co");
  r.setText("city", "Salem");
  r.setText("state", "OR");
  r.setNumber("list_no", 3);
  r.setNumber("line_no", 7);
  r.setText("zone", "08A");
  r.setText("descript", flattenDescription("Hail\r\nthen frost"));
  r.setText("loc_state", "OR");
  r.setText("loc_county", "Marion");
  r.setNumber("fginstype", 3);
  r.setNumber("coninstype", 4);
  r.setText("date_loss", "20260415");
  r.setLogical("inspection", true);
  r.setNumber("claim_no", 1001);
  r.setText("contndsmt", "Y");
  r.setNumber("serial", 10650);
  r.setText("name", "Acer rubrum 'Red Sunset'");
  r.setText("cust_name", "N");
  r.setText("position", "5A10");
  r.setText("size", "#1");
  r.setText("pkg", "Container");
  r.setText("mos_recovr", "  3.00");
  r.setNumber("pct_damage", 25);
  r.setNumber("pct_value", 75);
  r.setNumber("mos_market", dec("12"));
  r.setText("sizetype", "C");
  r.setNumber("price", dec("10"));
  r.setNumber("price_a", dec("7.5"));
  r.setNumber("price_cap", dec("11.88"));
  r.setNumber("subtotal", 1000);
  r.setNumber("subtotal_a", 750);
  r.setText("field_id", "A\"");
  r.setNumber("qty", 100);
  r.setText("version", "xc4");
  return r;
}

TEST(TransferFormat, WritesTheTextFormExactly) {
  // Texts are quoted and lose their trailing blanks but keep leading ones, as in "  3.00". Numbers
  // take the column's decimals, so 12 becomes 12.00. Dates stand unquoted, and an unset one leaves
  // nothing between its commas. The literal is split after the first \xA3 because the A and c of
  // Acres would be read as more hex digits.
  EXPECT_EQ(writeLine(claimLine()),
            "12,\"P-100\",\"Green \xA3" "Acres\xA3 Nursery \xA3 Co\",\"\",\"\",\"Salem\",\"OR\",\"\",3,7,\"08A\","
            "\"Hail    then fro\",\"OR\",\"Marion\",3,4,\"\",20260415,,\"\",T,1001,\"Y\",\"\",F,\"\",10650,\"\","
            "\"Acer rubrum 'Red Sunset'\",\"N\",\"\",\"\",\"\",\"\",\"\",\"\",\"5A10\",\"#1\",\"Container\",\"\","
            "\"  3.00\",25,75,12.00,\"C\",10.00,\"\",7.50,11.88,F,0.00,1000,750,0,\"A\xA3\",100,0,\"xc4\"\r\n");
}

TEST(TransferFormat, ReadsBackWhatItWroteWithQuotesRestoredInTheSubstitutedColumns) {
  Record written = claimLine();
  // The same line twice, to show that each line becomes a record of its own.
  ReadResult read = readTransferText(writeLine(written) + writeLine(written), Kind::xc4);
  ASSERT_TRUE(read.accepted) << read.message;
  ASSERT_EQ(read.records.size(), 2u);
  const Record &r = read.records[0];
  for (std::size_t i = 0; i < claimLayout().size(); ++i) {
    const Column &c = claimLayout()[i];
    SCOPED_TRACE(c.name);
    // Left out of the comparison because this name does not survive the trip unchanged; it is
    // checked by itself after the loop.
    if (c.name == "c_name") continue;
    EXPECT_EQ(r.textAt(i), written.textAt(i));
    if (c.type == ColumnType::numeric) EXPECT_EQ(r.numberAt(i), written.numberAt(i));
    if (c.type == ColumnType::logical) EXPECT_EQ(r.logicalAt(i), written.logicalAt(i));
  }
  // The typed pound sign comes back as a double quote, as peers expect of these columns.
  EXPECT_EQ(r.text("c_name").substr(0, 26), "Green \"Acres\" Nursery \" Co");
  EXPECT_EQ(r.text("field_id"), "A\"");
  EXPECT_EQ(r.text("descript").substr(0, 16), "Hail    then fro");
  // The tag column is four wide, so the three-letter tag comes back with a blank.
  EXPECT_EQ(r.text("version"), "xc4 ");
}

// Records of one file share the client's and claim's texts; a change to one of them in one record
// must reach that record alone, and the staging table must give back every value it was given.
TEST(TransferFormat, ARecordSharingItsClaimAndPlantValuesWithOthersChangesAlone) {
  const Record first = claimLine();
  Record second = claimLine(), third = claimLine();
  second.shareHead(first);
  third.shareHead(second);
  second.setText("loc_county", "Miami-Dade");
  third.setText("zone", "08A"); // the same value: stays shared
  EXPECT_EQ(first.text("loc_county").substr(0, 7), "Marion ");
  EXPECT_EQ(third.text("loc_county").substr(0, 7), "Marion ");
  EXPECT_EQ(second.text("loc_county").substr(0, 11), "Miami-Dade ");
  EXPECT_EQ(second.text("c_name"), first.text("c_name"));
  EXPECT_TRUE(first == third);
  EXPECT_FALSE(first == second);

  // The claim's numbers and the plant's texts: shared the same way, a change copies them first.
  Record fourth = claimLine();
  fourth.shareHead(first);
  fourth.sharePlant(first);
  fourth.setNumber("claim_no", 1001); // the same value: stays shared
  EXPECT_TRUE(fourth == first);
  fourth.setNumber("claim_no", 2002);
  fourth.setText("name", "Acer rubrum");
  EXPECT_EQ(first.number("claim_no"), dec("1001"));
  EXPECT_EQ(third.number("claim_no"), dec("1001"));
  EXPECT_EQ(fourth.number("claim_no"), dec("2002"));
  EXPECT_EQ(fourth.number("client_id"), dec("12"));
  EXPECT_EQ(first.text("name").substr(0, 25), "Acer rubrum 'Red Sunset' ");
  EXPECT_EQ(fourth.text("name").substr(0, 12), "Acer rubrum ");
  EXPECT_EQ(fourth.text("c_name"), first.text("c_name"));
  EXPECT_FALSE(fourth == first);
  fourth.setNumber("claim_no", 1001);
  fourth.setText("name", "Acer rubrum 'Red Sunset'");
  EXPECT_TRUE(fourth == first);

  Staging staging(claimLayout());
  staging.add(first);
  staging.add(second);
  ASSERT_EQ(staging.size(), 2u);
  EXPECT_TRUE(staging[0] == first);
  EXPECT_TRUE(staging[1] == second);
  EXPECT_EQ(staging.row(1).text("loc_county"), "Miami-Dade");
  EXPECT_EQ(staging.row(1).padded("loc_county"), second.text("loc_county"));
  EXPECT_EQ(staging.row(0).number("price_cap"), dec("11.88"));
  EXPECT_TRUE(staging.row(0).logical("inspection"));
}

TEST(TransferFormat, DescriptionLosesItsLineBreaksAndKeepsItsLength) {
  // Each break character becomes two blanks, then the text is cut to its former length: a, four
  // blanks and b make six characters, of which the first four remain.
  EXPECT_EQ(flattenDescription("a\r\nb"), "a   ");
  EXPECT_EQ(flattenDescription("one\ntwo"), "one  tw");
  EXPECT_EQ(flattenDescription("plain"), "plain");
  // Over-long texts are cut to the column as read.
  std::string longText(70, 'x');
  // The third field followed by 55 commas puts the tag in field 58, where a claim has it.
  ReadResult read = readTransferText("1,\"p\",\"" + longText + "\"" + std::string(55, ',') + "\"xc4\"\r\n", Kind::xc4);
  ASSERT_TRUE(read.accepted) << read.message;
  EXPECT_EQ(read.records[0].text("c_name"), std::string(55, 'x'));
}

TEST(TransferFormat, MissingTrailingFieldsReadAsBlankZeroEmptyOrFalse) {
  ReadResult read = readTransferText("5,\"pol\"\n", Kind::xp3);
  // Without its tag the file is no plant list at all.
  EXPECT_FALSE(read.accepted);
  EXPECT_EQ(read.message, "This is not a valid xp3 file");

  // Two fields and 28 commas put the tag in field 30, the last of a plant list. All columns
  // between are empty.
  std::string line = "5,\"pol\"" + std::string(28, ',') + "\"xp4\"";
  read = readTransferText(line + "\n" + line + "\n\n", Kind::xp4); // LF alone and a trailing empty line
  ASSERT_TRUE(read.accepted) << read.message;
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records[0].number("client_id"), Decimal(5));
  EXPECT_EQ(read.records[0].number("catprice"), Decimal());
  EXPECT_EQ(read.records[0].text("name"), std::string(55, ' '));
}

// The tags are those of the file's records in order. An empty list stands for a file without
// records.
struct TagCase {
  Kind kind;
  std::vector<std::string> tags;
  const char *message; // "" accepted
};

TEST(TransferFormat, KindTagsDecideWhetherAFileIsTaken) {
  const std::vector<TagCase> cases = {
      {Kind::xc4, {"xc4 ", "xc4 "}, ""},
      {Kind::xc4, {"xc4 ", "xc3 "}, "This is not a valid xc4  file!;;"},
      {Kind::xc3, {"xc3 ", "xc4 "}, "This is not a valid xc3 file!;;"},
      {Kind::xc4, {"xc54"}, "This xc4 was created in an a later version!;Contact your supplier for a software update!"},
      {Kind::xc4, {"xc5 "}, "This is not a valid xc4 file"},
      {Kind::xc4, {}, "This is not a valid xc4 file"},
      {Kind::xc4, {"XC4 "}, "This is not a valid xc4 file"},
      {Kind::xc4, {"    "}, "This is not a valid xc4 file"},
      {Kind::xp4, {"xp4 ", "xp4x"}, "This is not a valid xp4 file!;;"},
      {Kind::xp4, {"xp64"}, "This xp4 was created in an a later version!;Contact your supplier for a software update!"},
      {Kind::xp3, {"xp3a", "xp3 "}, ""},
      {Kind::xp3, {"xp3a", "xp4 "}, "This file is corrupt"},
      {Kind::xp3, {"xp3 ", "xp3a"}, "This is not a valid xp3 file!;;"},
      {Kind::xp4, {"xp3a"}, "This is not a valid xp4 file"},
      // Only an XP3 import takes a tag by its first three letters; the others need the blank.
      {Kind::xc4, {"xc4x"}, "This is not a valid xc4 file"},
      {Kind::xc3, {"xc3a"}, "This is not a valid xc3 file"},
      {Kind::xp4, {"xp4a", "xp4a"}, "This is not a valid xp4 file"},
      // A later release is told by the first two letters and the fourth together.
      {Kind::xc4, {"xd54"}, "This is not a valid xc4 file"},
      {Kind::xc4, {"yc54"}, "This is not a valid xc4 file"},
      {Kind::xc3, {"xc43"}, "This xc3 was created in an a later version!;Contact your supplier for a software update!"},
      {Kind::xp3, {"xq43"}, "This is not a valid xp3 file"},
  };
  for (const TagCase &c : cases) {
    std::string joined;
    for (const auto &t : c.tags) joined += "[" + t + "]";
    EXPECT_EQ(judgeTags(c.kind, c.tags), c.message) << tagOf(c.kind) << " " << joined;
  }
}

TEST(TransferFormat, APlantListGivenTheClaimExtensionIsNotAValidClaimFile) {
  // Three fields and 27 commas: the tag is field 30, which in a claim is the text column
  // cust_name. The line therefore reads without a format error, and the refusal comes from the
  // empty tag in field 58.
  std::string line = "5,\"pol\",\"Grower\"" + std::string(27, ',') + "\"xp4\"\r\n";
  ReadResult read = readTransferText(line, Kind::xc4);
  EXPECT_FALSE(read.accepted);
  EXPECT_EQ(read.message, "This is not a valid xc4 file");
  EXPECT_FALSE(read.formatError);
}

TEST(TransferFormat, MalformedFilesAreRefusedNamingLineAndColumn) {
  auto claim = [](const std::string &firstFields) { return firstFields + std::string(57, ',') + "\"xc4\"\r\n"; };
  std::string good = writeLine(claimLine());
  struct Case {
    const char *name;
    std::string bytes;
    const char *says;
  };
  const std::vector<Case> cases = {
      {"quote left open", good + "1,\"open" + std::string(56, ',') + "\"xc4\"\r\n", "Line 2, column 2: text follows a closing quote."},
      {"quote open to the end", good + "1,\"open\r\n", "Line 2, column 2: a quote is left open."},
      {"number with letters", claim("12a"), "Line 1, column 1 (client_id): \"12a\" is not a number."},
      {"impossible date", [&] {
         std::string s = good;
         s.replace(s.find("20260415"), 8, "20260230");
         return s;
       }(), "Line 1, column 18 (date_loss): \"20260230\" is not a date (YYYYMMDD)."},
      {"quantity wider than a line item holds", [&] {
         std::string s = good;
         s.replace(s.find(",100,"), 5, ",123456789,");
         return s;
       }(), "Line 1, column 56 (qty): \"123456789\" is too large: a line item holds 8 digits of it."},
      {"subtotal wider than a line item holds", [&] {
         std::string s = good;
         s.replace(s.find(",1000,"), 6, ",12345678901,");
         return s;
       }(), "Line 1, column 52 (subtotal): \"12345678901\" is too large: a line item holds 10 digits of it."},
      {"carriage return inside a value", [&] {
         std::string s = good;
         s.replace(s.find("Salem"), 1, "\r");
         return s;
       }(), "Line 1, column 6 (city): byte 0x0D is not a character."},
      {"passed through a UTF-8 editor", [&] {
         std::string s = good;
         for (std::size_t at = s.find('\xA3'); at != std::string::npos; at = s.find('\xA3', at + 2)) s.insert(at, "\xC2");
         return s;
       }(), "It is not Windows-1252 text: it reads as UTF-8, as an editor leaves a file it saved as UTF-8 (a \xA3 shows as "
            "\xC2\xA3).;Export the claim again, or save the file as Windows-1252."},
      // Most claims hold no pound sign: their accented letters alone tell a UTF-8 file.
      {"accented names saved as UTF-8, no pound sign", [&] {
         Record r = claimLine();
         r.setText("c_name", "Gr\xC3\xBCne G\xC3\xA4rten \xE2\x80\x93 Co");
         return writeLine(r);
       }(), "It is not Windows-1252 text: it reads as UTF-8, as an editor leaves a file it saved as UTF-8 (a \xA3 shows as "
            "\xC2\xA3).;Export the claim again, or save the file as Windows-1252."},
      {"logical", [&] {
         std::string s = good;
         s.replace(s.find(",T,"), 3, ",X,");
         return s;
       }(), "Line 1, column 21 (inspection): \"X\" is not T or F."},
      {"zero byte", std::string("\x00\x01\x02xc4", 6) + "\r\n", "Line 1: a zero byte; this is not a text file."},
      {"many-megabyte line", std::string(3 * 1024 * 1024, 'A'), "Line 1: the line is longer than 65536 bytes; this is not a transfer file."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult read = readTransferText(c.bytes, Kind::xc4);
    EXPECT_FALSE(read.accepted);
    EXPECT_TRUE(read.records.empty());
    EXPECT_EQ(read.message, std::string("This is not a valid xc4 file;") + c.says);
  }
}

TEST(TransferFormat, ALineItemWithValuesNoScreenAllowsIsRefusedByLineColumnAndValue) {
  struct Case {
    const char *column, *value, *says;
    bool uninsured = false;
  };
  const std::vector<Case> cases = {
      {"qty", "-5", "column 56 (qty): \"-5\" is below 0."},
      {"price", "-1.00", "column 46 (price): \"-1.00\" is below 0."},
      {"mos_recovr", "ZZ", "column 41 (mos_recovr): \"ZZ\" is neither U, S, D nor a number of months from 0.01 to 999.99."},
      {"mos_market", "-2.00", "column 44 (mos_market): \"-2.00\" is below 0."},
      {"price_a", "99.00", "column 48 (price_a): \"99.00\" is above the price before the loss (10.00)."},
      {"amt_unins", "2.51", "column 51 (amt_unins): \"2.51\" is above the loss per plant (price less price after loss: 2.50).", true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.column);
    Record line = claimLine();
    line.setLogical("uninsured", k.uninsured);
    const Column &c = claimLayout()[claimLayout().indexOf(k.column)];
    if (c.type == ColumnType::numeric) line.setNumber(k.column, *tables::Decimal::parse(k.value));
    else line.setText(k.column, k.value);
    const std::string text = writeLine(claimLine()) + writeLine(line);
    ReadResult read = readTransferText(text, Kind::xc4);
    EXPECT_FALSE(read.accepted);
    EXPECT_TRUE(read.records.empty());
    EXPECT_EQ(read.message.rfind(std::string("This is not a valid xc4 file;Line 2, ") + k.says, 0), 0u) << read.message;
  }
  // A plant name record carries no line values; a number of months and the three letters pass.
  for (const char *months : {"U", "S", "D", "  3.00", "999.99"}) {
    Record line = claimLine();
    line.setText("mos_recovr", months);
    EXPECT_TRUE(readTransferText(writeLine(line), Kind::xc4).accepted) << months;
  }
  // The whole loss may be uninsured; the amount of a line without uninsured loss is no loss.
  for (const auto &[uninsured, amount] : {std::pair{true, "2.50"}, std::pair{false, "9.00"}}) {
    Record line = claimLine();
    line.setLogical("uninsured", uninsured);
    line.setNumber("amt_unins", *tables::Decimal::parse(amount));
    EXPECT_TRUE(readTransferText(writeLine(line), Kind::xc4).accepted) << amount;
  }
}

// Every byte a table's text can hold travels in every text column and comes back as it was, but for
// the double quote (the pound sign in the file, a double quote again where the column substitutes),
// and the line breaks and zero byte, which go as blanks: the writer never writes what the reader
// refuses. The months to recover are a value (a letter or a number), held to that apart.
TEST(TransferFormat, EveryByteOfATextRoundTripsInEveryTextColumn) {
  auto free = [](const Column &c) { return c.type == ColumnType::character && c.name != "version" && c.name != "mos_recovr"; };
  for (int b = 0; b < 256; ++b) {
    const char ch = static_cast<char>(b);
    SCOPED_TRACE(b);
    Record written = claimLine();
    for (std::size_t i = 0; i < claimLayout().size(); ++i)
      if (free(claimLayout()[i])) written.setTextAt(i, std::string(1, ch) + "z");
    ReadResult read = readTransferText(writeLine(written), Kind::xc4);
    ASSERT_TRUE(read.accepted) << read.message;
    for (std::size_t i = 0; i < claimLayout().size(); ++i) {
      const Column &c = claimLayout()[i];
      if (!free(c)) continue;
      char back = ch;
      if (ch == '\r' || ch == '\n' || ch == '\0') back = ' ';
      else if (ch == '"' || ch == '\xA3') back = c.substituted ? '"' : '\xA3';
      EXPECT_EQ(read.records[0].textAt(i).substr(0, std::min<std::size_t>(2, c.width)),
                (std::string(1, back) + "z").substr(0, std::min<std::size_t>(2, c.width)))
          << c.name;
    }
  }
  // The plant list's quantity is held as a line item's too.
  std::string list = "1" + std::string(24, ',') + "123456789" + std::string(5, ',') + "\"xp4\"\r\n";
  ReadResult read = readTransferText(list, Kind::xp4);
  EXPECT_EQ(read.message, "This is not a valid xp4 file;Line 1, column 25 (qty): \"123456789\" is too large: a line item "
                          "holds 8 digits of it.");
  list.replace(list.find("123456789"), 9, "12345678");
  EXPECT_TRUE(readTransferText(list, Kind::xp4).accepted);
}

// Peers read the columns by position: the order of each layout and the columns whose double quotes
// travel as the pound sign are part of the format.
TEST(TransferFormat, LayoutsKeepTheirColumnOrderAndSubstitutedColumns) {
  const struct {
    const Layout &layout;
    std::vector<std::string> order, substituted;
  } cases[] = {
      {plantListLayout(),
       {"client_id", "policy", "c_name", "address1", "address2", "city", "state", "zip", "list_no", "line_no", "zone",
        "reference", "descript", "loc_state", "loc_county", "serial", "ccode", "name", "position", "size", "pkg",
        "sizetype", "price", "catprice", "qty", "subtotal", "ndsmt", "fieldndsmt", "contndsmt", "version"},
       {"policy", "c_name", "address1", "address2", "city", "state", "zip", "reference", "descript", "name", "size"}},
      {claimLayout(),
       {"client_id", "policy", "c_name", "address1", "address2", "city", "state", "zip", "list_no", "line_no", "zone",
        "descript", "loc_state", "loc_county", "fginstype", "coninstype", "loss_code", "date_loss", "date_work",
        "cropyear", "inspection", "claim_no", "contndsmt", "fieldndsmt", "loc_ndsmt", "fieldrehab", "serial", "ccode",
        "name", "cust_name", "common", "store_code", "cont_req", "cont_nreq", "grnd_req", "grnd_nreq", "position",
        "size", "pkg", "w_a", "mos_recovr", "pct_damage", "pct_value", "mos_market", "sizetype", "price", "ndsmt",
        "price_a", "price_cap", "uninsured", "amt_unins", "subtotal", "subtotal_a", "subtotal_u", "field_id", "qty",
        "rehab", "version"},
       {"policy", "c_name", "address1", "address2", "city", "state", "zip", "descript", "name", "common", "size",
        "field_id"}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> order, substituted;
    for (std::size_t i = 0; i < c.layout.size(); ++i) {
      order.push_back(c.layout[i].name);
      if (c.layout[i].substituted) substituted.push_back(c.layout[i].name);
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(substituted, c.substituted);
  }
  // A grower's plant name with the pound sign reads with its double quote.
  std::string list = "1" + std::string(17, ',') + "\"Acer \xA3Red\xA3\"" + std::string(12, ',') + "\"xp4\"\r\n";
  ReadResult read = readTransferText(list, Kind::xp4);
  ASSERT_TRUE(read.accepted) << read.message;
  EXPECT_EQ(read.records[0].text("name").substr(0, 10), "Acer \"Red\"");
}

TEST(TransferFormat, ToleratesWhatOtherWritersDo) {
  std::string good = writeLine(claimLine());
  std::string extra = good.substr(0, good.size() - 2) + std::string(300, ',') + "\r\n"; // hundreds of fields
  ReadResult read = readTransferText(extra, Kind::xc4);
  // Fields beyond the layout are not read, so the tag is the 58th field still.
  ASSERT_TRUE(read.accepted) << read.message;
  EXPECT_EQ(read.records[0].number("qty"), Decimal(100));

  // Unquoted texts, blank numbers and dates, and more decimals than the column keeps.
  std::string loose = good;
  loose.replace(loose.find("\"Salem\""), 7, "Salem");
  loose.replace(loose.find(",10.00,"), 7, ",10.005,");
  loose.replace(loose.find(",20260415,"), 10, ",        ,");
  read = readTransferText(loose, Kind::xc4);
  ASSERT_TRUE(read.accepted) << read.message;
  EXPECT_EQ(read.records[0].text("city").substr(0, 5), "Salem");
  EXPECT_EQ(read.records[0].number("price"), dec("10.01"));
  EXPECT_EQ(read.records[0].text("date_loss"), "        ");

  // A Windows-1252 text that happens to hold "\xC2\xA3" beside other accented letters is no UTF-8.
  std::string accented = good;
  accented.replace(accented.find("Salem"), 5, "\xC2\xA3 caf\xE9");
  read = readTransferText(accented, Kind::xc4);
  ASSERT_TRUE(read.accepted) << read.message;

  // A number too large for its column is refused rather than stored cut.
  std::string wide = good;
  wide.replace(wide.find(",100,"), 5, ",1234567890,");
  read = readTransferText(wide, Kind::xc4);
  EXPECT_FALSE(read.accepted);
  EXPECT_EQ(read.message, "This is not a valid xc4 file;Line 1, column 56 (qty): \"1234567890\" is too large for the column.");
  // Even when its digits would not fit the program's numbers with the column's decimals.
  wide = good;
  wide.replace(wide.find(",10.00,"), 7, ",777757777577777771,");
  read = readTransferText(wide, Kind::xc4);
  EXPECT_EQ(read.message,
            "This is not a valid xc4 file;Line 1, column 46 (price): \"777757777577777771\" is too large for the column.");
}

} // namespace
// Every way a number may be written reads as the program's numbers read it, with its column's
// decimals; what they do not read is refused naming the value.
TEST(TransferFormat, ReadsEveryFormOfANumberAsItsColumnKeepsIt) {
  const std::string good = writeLine(claimLine());
  struct Case {
    const char *written, *read; // nullptr: refused
  } cases[] = {
      {"7.", "7.00"},     {"+7.5", "7.50"}, {".5", "0.50"},  {" 12 ", "12.00"},  {"-0.00", "0.00"},
      {"0012.30", "12.30"}, {"", "0.00"},   {"9.999", "10.00"}, {"1.5.", nullptr}, {"- 1", nullptr},
      {".", nullptr},     {"1e3", nullptr}, {"\t5", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.written);
    std::string line = good;
    line.replace(line.find(",12.00,"), 7, std::string(",") + c.written + ",");
    const ReadResult read = readTransferText(line, Kind::xc4);
    if (!c.read) {
      EXPECT_EQ(read.message, std::string("This is not a valid xc4 file;Line 1, column 44 (mos_market): \"") +
                                  c.written + "\" is not a number.");
      continue;
    }
    ASSERT_TRUE(read.accepted) << read.message;
    EXPECT_EQ(read.records.row(0).number("mos_market").toString(), c.read);
  }
}

} // namespace core::transfer

// The OMM readers: the service's CSV and JSON forms as tables of cases,
// good and bad.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sources/omm.h"

using namespace velmora;
using namespace velmora::sources;

namespace {

// Taken from the reader's own header, so the rows below must keep its 17 columns in its order.
const std::string kHeader(OmmCsvHeader());
// A row as the service writes it, with a six-digit catalogue number.
const std::string kIssRow =
    "ISS (ZARYA),1998-067A,2026-08-06T01:17:37.872384,15.50230369,.0006703,51.6416,247.4627,130.5360,"
    "325.0288,0,U,25544,999,45678,.1845686e-3,.00016717,0";
// Holds the awkward spellings: a negative number with no digit before the point, an exponent, and
// an epoch one microsecond before midnight, where careless rounding would move the date.
const std::string kNewRow =
    "OBJECT XYZ,2026-042B,2026-12-13T23:59:59.999999,15.2,.0011,97.4,10,20,30,0,U,123456,12,345,-.2e-4,-.2,0";

// A count of 0 is a success with no records, as for a header alone; only a negative count makes
// errorPart matter.
struct CsvCase {
    const char* name;
    std::string text;
    int count;              // -1: an error is expected
    const char* errorPart;  // part of the error
};

}  // namespace

TEST(OmmCsv, TableOfCases) {
    const std::vector<CsvCase> cases = {
        {"service form", kHeader + "\n" + kIssRow + "\n" + kNewRow + "\n", 2, ""},
        {"CRLF and blank lines", "\r\n" + kHeader + "\r\n\r\n" + kIssRow + "\r\n\r\n" + kNewRow + "\r\n\r\n", 2, ""},
        {"no final line end", kHeader + "\n" + kIssRow, 1, ""},
        {"byte-order mark", "\xEF\xBB\xBF" + kHeader + "\n" + kIssRow + "\n", 1, ""},
        {"header only", kHeader + "\n", 0, ""},
        {"reordered and extra columns",
         "NORAD_CAT_ID,EXTRA,BSTAR,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,"
         "MEAN_ANOMALY,EPOCH,OBJECT_NAME\n"
         "25544,x,.1845686e-3,15.50230369,.0006703,51.6416,247.4627,130.5360,325.0288,2026-08-06T01:17:37.872384,"
         "ISS (ZARYA)\n",
         1, ""},
        {"quoted name with a comma and a quote",
         kHeader + "\n\"STARLINK-1007, \"\"A\"\"\",2019-074A,2026-08-06T01:17:37Z,15.06,.0001,53,1,2,3,0,U,44713,"
         "999,1,0,0,0\n",
         1, ""},
        {"missing column", "OBJECT_NAME,EPOCH,MEAN_MOTION\nA,2026-08-06T01:17:37,15\n", -1,
         "line 1: column ECCENTRICITY is missing from the header"},
        {"no header, a row first", kIssRow + "\n", -1, "not element sets in CSV or JSON form"},
        {"row with a non-number", kHeader + "\n" + kIssRow + "\n" + std::string(kNewRow).replace(kNewRow.find("15.2"), 4, "1x.2") + "\n",
         -1, "row 2 (line 3): MEAN_MOTION '1x.2' is not a number"},
        {"nan is not a number", kHeader + "\n" + std::string(kIssRow).replace(kIssRow.find("51.6416"), 7, "nan") + "\n",
         -1, "row 1 (line 2): INCLINATION 'nan' is not a number"},
        {"short row", kHeader + "\nISS,1998-067A,2026-08-06T01:17:37\n", -1, "row 1 (line 2): 3 fields, the header has 17"},
        {"unclosed quote", kHeader + "\n\"ISS,1998-067A\n", -1, "line 2: a quoted field is not closed"},
        {"catalogue number of ten digits",
         kHeader + "\n" + std::string(kIssRow).replace(kIssRow.find(",25544,"), 7, ",1000000000,") + "\n", -1,
         "NORAD_CAT_ID 1000000000 is out of range 0..999999999"},
        {"bad epoch", kHeader + "\n" + std::string(kIssRow).replace(kIssRow.find("2026-08-06"), 10, "2026-02-30") + "\n",
         -1, "EPOCH '2026-02-30T01:17:37.872384' is not a valid date and time"},
        {"empty mean motion", kHeader + "\n" + std::string(kIssRow).replace(kIssRow.find("15.50230369"), 11, "") + "\n",
         -1, "row 1 (line 2): MEAN_MOTION is missing"},
        {"eccentricity of one", kHeader + "\n" + std::string(kIssRow).replace(kIssRow.find(".0006703"), 8, "1.0") + "\n",
         -1, "ECCENTRICITY '1.0' is not in 0..1"},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes through ReadOmm, so each text must also be recognised as CSV first; a row without a
        // header fails at that point, with the message about the form.
        const OmmRead r = ReadOmm(c.text);
        if (c.count < 0) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
            // Messages must stay on one line even when the faulty text has line breaks of its own,
            // as with the unclosed quote.
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line";
        } else {
            EXPECT_TRUE(r.ok) << r.error;
            EXPECT_EQ(static_cast<int>(r.records.size()), c.count);
        }
    }
}

TEST(OmmCsv, FieldsAreReadByName) {
    const OmmRead r = ReadOmmCsv(kHeader + "\n" + kIssRow + "\n" + kNewRow + "\n");
    ASSERT_TRUE(r.ok) << r.error;
    const OmmRecord& a = r.records[0];
    EXPECT_EQ(a.OBJECT_NAME, "ISS (ZARYA)");
    EXPECT_EQ(a.OBJECT_ID, "1998-067A");
    EXPECT_EQ(a.NORAD_CAT_ID, 25544);
    EXPECT_EQ(a.year, 2026);
    EXPECT_EQ(a.month, 8);
    EXPECT_EQ(a.day, 6);
    EXPECT_EQ(a.hour, 1);
    EXPECT_EQ(a.minute, 17);
    // The seconds are cast because EXPECT_NEAR compares doubles; the tolerance still shows a loss
    // in the sixth decimal of the epoch.
    EXPECT_NEAR(static_cast<double>(a.second), 37.872384, 1e-12);
    EXPECT_DOUBLE_EQ(static_cast<double>(a.MEAN_MOTION), 15.50230369);
    EXPECT_DOUBLE_EQ(static_cast<double>(a.ECCENTRICITY), 0.0006703);
    EXPECT_DOUBLE_EQ(static_cast<double>(a.BSTAR), 0.1845686e-3);
    EXPECT_EQ(a.ELEMENT_SET_NO, 999);
    EXPECT_EQ(a.REV_AT_EPOCH, 45678);
    const OmmRecord& b = r.records[1];
    EXPECT_EQ(b.NORAD_CAT_ID, 123456);
    EXPECT_DOUBLE_EQ(static_cast<double>(b.MEAN_MOTION_DOT), -0.2);
    EXPECT_DOUBLE_EQ(static_cast<double>(b.BSTAR), -0.2e-4);
    // A number written without a decimal point is read as well.
    EXPECT_EQ(b.RA_OF_ASC_NODE, 10);

    // Quoted names keep their commas and quotes.
    const OmmRead q = ReadOmmCsv(kHeader + "\n\"A, \"\"B\"\"\"," + kIssRow.substr(kIssRow.find(',') + 1) + "\n");
    // The row is the ISS row with everything up to its first comma replaced by a quoted name, so
    // the comma inside the quotes must not shift the later fields.
    ASSERT_TRUE(q.ok) << q.error;
    EXPECT_EQ(q.records[0].OBJECT_NAME, "A, \"B\"");
}

// Puts each spelling into the RA_OF_ASC_NODE column and compares the results. The list includes a
// leading zero, which must not change the base, exponents, and more digits than a 64-bit integer
// can hold. The column suits this because the reader accepts values there far beyond 360.
TEST(OmmCsv, NumbersReadExactlyAsStrtold) {
    // The reader's own decimal conversion must give the very value the
    // two-line reader's strtold gives, or the two routes drift apart.
    const char* numbers[] = {"15.50230369", ".0006703", "-.2", "0.1845686e-3", "-0.11606e-4", "021.8674",
                             "359.99999999", "1e-05", "123456789012345678901234.5", "0.000000000000000000000000000001",
                             "2.00615126", "1.00271234", "99.9999", "7"};
    for (const char* n : numbers) {
        std::string row = kIssRow;
        row.replace(row.find("247.4627"), 8, n);
        const OmmRead r = ReadOmmCsv(kHeader + "\n" + row + "\n");
        ASSERT_TRUE(r.ok) << n << ": " << r.error;
        // Compared for equality with no tolerance: a difference in the last bit is already a
        // failure.
        EXPECT_EQ(r.records[0].RA_OF_ASC_NODE, std::strtold(n, nullptr)) << n;
    }
}

TEST(OmmJson, TableOfCases) {
    // The raw strings need the delimiter j because the name ISS (ZARYA) is followed by a quote,
    // and that pair of characters would end a plain raw string early. The catalogue number is the
    // largest the reader allows, 999999999.
    const std::string iss =
        R"j({"OBJECT_NAME":"ISS (ZARYA)","OBJECT_ID":"1998-067A","EPOCH":"2026-08-06T01:17:37.872384",)j"
        R"j("MEAN_MOTION":15.50230369,"ECCENTRICITY":0.0006703,"INCLINATION":51.6416,"RA_OF_ASC_NODE":247.4627,)j"
        R"j("ARG_OF_PERICENTER":130.536,"MEAN_ANOMALY":325.0288,"EPHEMERIS_TYPE":0,"CLASSIFICATION_TYPE":"U",)j"
        R"j("NORAD_CAT_ID":999999999,"ELEMENT_SET_NO":999,"REV_AT_EPOCH":45678,"BSTAR":1.845686e-4,)j"
        R"j("MEAN_MOTION_DOT":0.00016717,"MEAN_MOTION_DDOT":0})j";
    std::string quoted = iss;
    quoted.replace(quoted.find("15.50230369"), 11, "\"15.50230369\"");
    std::string noMotion = iss;
    // The 26 characters include the comma after the value, so the text stays valid JSON and only
    // the missing key can be at fault.
    noMotion.replace(noMotion.find("\"MEAN_MOTION\":15.50230369,"), 26, "");
    std::string textMotion = iss;
    textMotion.replace(textMotion.find("15.50230369"), 11, "\"fast\"");
    std::string nested = iss;
    // Inserted right after the opening brace, so the inner MEAN_MOTION comes first. Its "x" must
    // be skipped and not taken for the record's own value.
    nested.insert(1, R"j("EXTRA":{"MEAN_MOTION":"x","A":[1,2]},)j");

    struct Case {
        const char* name;
        std::string text;
        int count;
        const char* errorPart;
    };
    // An empty array is a good answer with no records, and a single object counts as one. Rows are
    // counted from 1, so a fault in the second element is reported as row 2.
    const std::vector<Case> cases = {
        {"array", "[" + iss + "," + iss + "]", 2, ""},
        {"one object", iss, 1, ""},
        {"empty array", " [ ] ", 0, ""},
        {"numbers in strings", "[" + quoted + "]", 1, ""},
        {"nested members skipped", "[" + nested + "]", 1, ""},
        {"missing key", "[" + iss + "," + noMotion + "]", -1, "row 2: MEAN_MOTION is missing"},
        {"text for a number", "[" + textMotion + "]", -1, "row 1: MEAN_MOTION 'fast' is not a number"},
        {"not an object", "[" + iss + ",3]", -1, "row 2: not an object"},
        {"nested array", "[[" + iss + "]]", -1, "row 1: not an object"},
        {"cut short", "[" + iss.substr(0, 120), -1, "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OmmRead r = ReadOmm(c.text);
        if (c.count < 0) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        } else {
            ASSERT_TRUE(r.ok) << r.error;
            // Stops the test before records[0] is touched if the count is wrong; the check below
            // keeps the empty array from being indexed.
            ASSERT_EQ(static_cast<int>(r.records.size()), c.count);
            if (c.count > 0) {
                EXPECT_EQ(r.records[0].NORAD_CAT_ID, 999999999);
                // Every good case with records starts from the same object, so one expected value
                // serves for the plain, the quoted and the nested form.
                EXPECT_DOUBLE_EQ(static_cast<double>(r.records[0].MEAN_MOTION), 15.50230369);
            }
        }
    }
}

TEST(OmmForms, DetectionAndAnswersThatAreNoElementSets) {
    EXPECT_EQ(DetectOmmForm(kHeader + "\n"), OmmForm::Csv);
    // Only the shape is judged here: leading blanks are skipped, and an array with an empty object
    // counts as JSON although it holds no element set.
    EXPECT_EQ(DetectOmmForm("\n  [{}]"), OmmForm::Json);
    EXPECT_EQ(DetectOmmForm("{\"a\":1}"), OmmForm::Json);
    const struct {
        const char* body;
        const char* errorPart;
    } cases[] = {
        {"", "empty"},
        {"  \r\n ", "empty"},
        {"<!DOCTYPE html><html><body>Maintenance</body></html>", "a web page, not element sets"},
        {"No GP data found", "not element sets in CSV or JSON form: 'No GP data found'"},
        {"ISS (ZARYA)\n1 25544U 98067A   16047.6 ...", "not element sets"},
    };
    // The same body goes through three entry points that must agree: no form is detected, ReadOmm
    // gives a message that says what arrived, and ReadOmmSatellites passes the failure on with an
    // empty list. Two-line element sets are not taken here either.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(DetectOmmForm(c.body), OmmForm::Unknown);
        const OmmRead r = ReadOmm(c.body);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
        const sat::SatelliteLoad load = ReadOmmSatellites(c.body);
        EXPECT_FALSE(load.ok);
        EXPECT_TRUE(load.list.empty());
    }
}

// Follows two records through to the satellite list, where the order is kept and index counts from
// 0. The catalogue number must reach both NORADID and SatRec. The epoch tolerance of 1e-9 day is
// about 86 microseconds, because a double near 2461388.5 cannot resolve a single microsecond.
TEST(OmmSatellites, RecordsBecomeTrackedSatellites) {
    const sat::SatelliteLoad load = ReadOmmSatellites(kHeader + "\n" + kIssRow + "\n" + kNewRow + "\n");
    ASSERT_TRUE(load.ok) << load.error;
    ASSERT_EQ(load.list.size(), 2u);
    EXPECT_EQ(load.list[1].NORADID, 123456);
    EXPECT_EQ(load.list[1].SatRec.SatNum, 123456);
    EXPECT_EQ(load.list[1].index, 1);
    EXPECT_EQ(load.list[1].INTCODE, "2026-042B");
    EXPECT_TRUE(load.list[1].IsTracked);
    // 2026-12-13 23:59:59.999999 is Julian date 2461388.5 less a microsecond.
    EXPECT_NEAR(static_cast<double>(load.list[1].SatRec.JDSatEpoch), 2461388.5, 1e-9);
    // Mean motion is in revolutions per day and the period in minutes: 1440 / 15.50230369 is about
    // 92.89.
    EXPECT_NEAR(static_cast<double>(load.list[0].Period), 1440.0 / 15.50230369, 1e-9);
}

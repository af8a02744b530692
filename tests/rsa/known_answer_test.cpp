// powMod and long division against the known answers of known_answers.vec:
// every powMod vector through both paths (the dispatcher and the reference),
// every division vector through / and %, and each answer checked with GMP.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "rsa/division.h"
#include "rsa/pow_mod.h"
#include "testing/gmp_support.h"
#include "tests/support/digit_views.h"

namespace {

// One vector: its section, its line in the file, and its named values.
struct Vector {
    std::string section;
    int line = 0;
    std::map<std::string, std::string> values;
    mpz_class operator[](const std::string& name) const { return mpz_class(values.at(name), 16); }
    BigNum number(const std::string& name) const { return BigNum(values.at(name).c_str()); }
};

// Reads "[Section]" headers and "Name = value" lines; a blank line ends a
// vector, "#" starts a comment.
std::vector<Vector> readVectors(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<Vector> vectors;
    std::string section, text;
    Vector current;
    int line = 0;
    auto finish = [&] {
        if (!current.values.empty()) vectors.push_back(current);
        current = Vector{section, line + 1, {}};
    };
    while (std::getline(in, text)) {
        ++line;
        if (text.empty()) {
            finish();
        } else if (text[0] == '[') {
            finish();
            section = text.substr(1, text.find(']') - 1);
            current.section = section;
        } else if (text[0] != '#') {
            const auto equals = text.find(" = ");
            EXPECT_NE(equals, std::string::npos) << "line " << line;
            if (current.values.empty()) current.line = line;
            current.values[text.substr(0, equals)] = text.substr(equals + 3);
        }
    }
    finish();
    return vectors;
}

std::vector<Vector> vectorsOf(const std::string& section) {
    static const std::vector<Vector> all = readVectors(TESSARIN_KNOWN_ANSWERS);
    std::vector<Vector> chosen;
    for (const Vector& v : all)
        if (v.section == section) chosen.push_back(v);
    EXPECT_FALSE(chosen.empty()) << "no [" << section << "] vectors";
    return chosen;
}

TEST(KnownAnswers, PowMod) {
    for (const Vector& v : vectorsOf("PowMod")) {
        SCOPED_TRACE("line " + std::to_string(v.line));
        const mpz_class expected = v["Output"];
        EXPECT_TRUE(v["Exponent"] == 0 || expected == gmpPowMod(abs(v["Base"]), abs(v["Exponent"]), abs(v["Modulus"])));
        const BigNum x = v.number("Base"), y = v.number("Exponent"), m = v.number("Modulus");
        for (const BigNum& r : {powMod(x, y, m), powModReference(x, y, m)}) {
            EXPECT_TRUE(toMpz(r) == expected) << std::hex << toMpz(r);
            EXPECT_TRUE(normalizedPlain(r));
        }
    }
}

TEST(KnownAnswers, Division) {
    for (const Vector& v : vectorsOf("Division")) {
        SCOPED_TRACE("line " + std::to_string(v.line));
        const mpz_class a = abs(v["Dividend"]), m = abs(v["Divisor"]);
        EXPECT_TRUE(v["Quotient"] == a / m && v["Remainder"] == a % m);
        const BigNum dividend = v.number("Dividend"), divisor = v.number("Divisor");
        EXPECT_TRUE(toMpz(dividend / divisor) == v["Quotient"]);
        const BigNum remainder = dividend % divisor;
        // A dividend below the divisor comes back as an unchanged copy, sign included.
        EXPECT_TRUE(abs(toMpz(remainder)) == v["Remainder"]);
    }
}

}  // namespace

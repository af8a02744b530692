#pragma once
// The number record of the whole system and its failure record.
//
// Representation, stated once: a BigNum is a complex integer. Its real part is
// reSign * sum(re[i] * 65536^i) over all reLen allocated digits, its imaginary
// part imSign * sum(im[i] * 65536^i) likewise. Digits are doubles holding whole
// numbers 0..65535 in a finished value (exact, far below 2^53), least
// significant first. Allocated lengths are capacities: digits above the top
// non-zero one are zero. A plain (real) number has isComplex 0 and the standard
// zero imaginary part: four zero digits with sign +1.

#include <cstdint>

constexpr int DigitBase = 65536;

// Failure record thrown by value by the arithmetic: what went wrong (kind),
// which operation raised it (origin), and for a storage failure the bytes
// requested (digits * 8), else 0.
struct aError {
    int kind;
    int origin;
    int bytes;
};

// aError kinds. 2 and 4 are never raised; the entry operations still give
// them a result code.
namespace error_kind {
constexpr int Storage = 1;         // storage could not be obtained
constexpr int Access = 2;          // never raised
constexpr int DivisionByZero = 3;  // division or remainder by a zero divisor
constexpr int Arithmetic = 4;      // never raised
constexpr int NotHex = 5;          // a hexadecimal text held another character
}  // namespace error_kind

// aError origins: the operation that raised the failure.
namespace error_origin {
constexpr int DefaultConstructor = 1;  // also the imaginary part of the words
                                       // constructor and the reset after +, -, *
constexpr int IntConstructor = 2;      // also the imaginary reset in normalize
constexpr int WorkNumber = 3;          // the sized constructor, and every other
                                       // work space of the products (twiddle
                                       // tables, Montgomery limbs)
constexpr int WordsOrText = 5;         // constructors from 16-bit words and hex text
constexpr int Copy = 6;                // copy constructor
constexpr int Resize = 7;              // resize, the real part of normalize
constexpr int Division = 8;            // division and remainder
constexpr int Assignment = 10;         // assignment
}  // namespace error_origin

// Capacity rounding: trunc((n - 1) / 4) * 4 + 4, so 1..4 -> 4, 5..8 -> 8, 0 -> 4.
int roundUp4(int n);

class BigNum {
public:
    double* re;
    int reLen;
    double* im;
    int imLen;
    int reSign;
    int imSign;
    int isComplex;

    // The value 0, plain. Failure: {1, 1, 32}.
    BigNum();
    // The value v (-2147483647..2147483647), plain. Failure: {1, 2, 32}.
    BigNum(int v);
    // Zero-filled work value: roundUp4 lengths, digits set to the fills taken as
    // unsigned 16-bit values, signs +1, isComplex 1. Failure: {1, 3, 0}.
    BigNum(int reLength, int reFill, int imLength, int imFill);
    // Exactly count digits from 16-bit words, least significant first; reLen is
    // count, not rounded; plain. Failure: {1, 5, count*8} or {1, 1, 32}.
    BigNum(const uint16_t* words, int count);
    // Hexadecimal text, real or complex form ("a", "-a", "a+bi", "-bi", "i"...);
    // always isComplex 1. Failure: {5, 5, 0} on a non-hex character,
    // {1, 5, digits*8} on storage.
    explicit BigNum(const char* text);
    // Deep copy with exact lengths. Failure: {1, 6, digits*8}.
    BigNum(const BigNum& other);
    // Deep copy with exact lengths; self-assignment leaves the value unchanged.
    // Failure: {1, 10, digits*8}.
    BigNum& operator=(const BigNum& other);
    ~BigNum();

    // Bits of the real magnitude; 0 for zero.
    int bitLength() const;
    // Index of the highest non-zero real / imaginary digit, -1 if none.
    int reTop() const;
    int imTop() const;
    // Sets isComplex 1, then gives the parts roundUp4 lengths, keeping low digits.
    // Returns how many parts (0..2) lost a non-zero digit. Failure: {1, 7, bytes},
    // digits unchanged.
    int resize(int reLength, int imLength);
    // resize(reTop() + 1, imTop() + 1).
    int trim();
    // Real part to roundUp4(reTop() + 1) digits; a complex number becomes plain
    // with the standard zero imaginary part. Failure: {1, 7, bytes} or {1, 2, 32}.
    void normalize();

    // In-place forms: compute with the free operator, then assign.
    BigNum& operator+=(const BigNum& y);
    BigNum& operator-=(const BigNum& y);
    BigNum& operator<<=(int n);
    BigNum& operator>>=(int n);
    // Postfix only: returns the old value, the number becomes itself +/- 1.
    BigNum operator++(int);
    BigNum operator--(int);
    // Flips both signs of this number, then returns a copy of it.
    BigNum operator-();

    // Writes the real magnitude as upper-case hex, four characters per digit from
    // reTop() down, then a NUL; zero gives "". out holds 4*(reTop()+1)+1 chars.
    void toHex(char* out) const;
    // Writes 2*reLen little-endian bytes; returns 2*(reTop()+1).
    int toBytes(unsigned char* out) const;
};

// Magnitude comparisons; signs are never looked at. Ordering reads real parts
// only; equality compares real, then imaginary digits. Results are 1 or 0.
int operator==(const BigNum& a, const BigNum& b);
int operator!=(const BigNum& a, const BigNum& b);
int operator>=(const BigNum& a, const BigNum& b);
int operator<=(const BigNum& a, const BigNum& b);
int operator>(const BigNum& a, const BigNum& b);
int operator<(const BigNum& a, const BigNum& b);

// Shifts of the real magnitude; a negative count shifts the other way.
BigNum operator<<(const BigNum& x, int n);
BigNum operator>>(const BigNum& x, int n);

// Signed sums and differences, part by part (sign table and tie rule: on equal
// magnitudes the first operand's sign wins).
BigNum operator+(const BigNum& a, const BigNum& b);
BigNum operator-(const BigNum& a, const BigNum& b);

// Schoolbook complex product; a real product is left untrimmed.
BigNum operator*(const BigNum& a, const BigNum& b);

// A digit read as an integer, truncated toward zero (digits are whole numbers
// in a finished value; intermediate arrays may hold other values).
inline int64_t digitValue(double digit) { return static_cast<int64_t>(digit); }
// Digit i of x's real part as an integer; 0 at or above reLen (digits beyond
// the array count as zeros). Requires i >= 0.
inline int64_t digitAt(const BigNum& x, long long i) { return i < x.reLen ? digitValue(x.re[i]) : 0; }
// Bit i of x's real magnitude: bit i % 16 of digit i / 16. Requires i >= 0.
inline bool bitAt(const BigNum& x, long long i) { return (digitAt(x, i / 16) >> (i % 16)) & 1; }
// 1 when the real part has no non-zero digit (signs and imaginary part aside).
inline bool isZero(const BigNum& x) { return x.reTop() < 0; }
// |x| as a plain number: normalized, sign +1.
inline BigNum magnitudeOf(const BigNum& x) {
    BigNum m = x;
    m.normalize();
    m.reSign = 1;
    return m;
}

// 1 when the lowest real digit is even.
int isEven(const BigNum& x);

// The value of a hexadecimal digit, either case; -1 for any other character.
int hexDigitValue(char c);

// '0'..'9', 'A'..'F' for the low 8 bits of v in 0..15, a space otherwise.
char hexDigitChar(int v);

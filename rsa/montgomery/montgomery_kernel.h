#pragma once
// Montgomery multiplication kernels. A kernel fixes how a residue modulo m is
// stored (n limbs of limbBits bits, in the kernel's own order and padding) and
// computes r = a * b * R^-1 mod m on stored residues, R = 2^(limbBits * n).
// All kernels compute the same residues; they differ in speed and in the CPUs
// they run on. Parameters pick the fastest one this CPU runs (montgomery_params.h).

#include <cstdint>
#include <span>

// Sizes a kernel chose for one modulus.
struct MontgomeryShape {
    int limbs;         // n, so R = 2^(limbBits * n)
    int storedWords;   // 64-bit words one stored residue occupies (>= limbs)
    int scratchWords;  // words of scratch that multiply needs
};

// The modulus as a kernel reads it, set up once per modulus.
struct MontgomeryModulus {
    const uint64_t* stored;  // m in the kernel's storage order
    uint64_t inverse;        // -m^-1 mod 2^limbBits
    MontgomeryShape shape;
};

class MontgomeryKernel {
public:
    virtual ~MontgomeryKernel() = default;
    // The name TESSARIN_KERNEL selects it by: "portable", "adx" or "ifma".
    virtual const char* name() const = 0;
    // Whether this CPU has the instructions the kernel uses.
    virtual bool runsOnThisCpu() const = 0;
    // 64, or 52 for the multiply-add units that take 52-bit operands.
    virtual int limbBits() const = 0;
    // Largest modulus, in bits, that the kernel serves.
    virtual int maxModulusBits() const = 0;
    // Results stay below slack * m (1: fully reduced; 2: R >= 4m leaves room
    // for values up to 2m without a final subtraction).
    virtual int slack() const = 0;
    // Whether products run faster modulo a modulus whose lowest limb is all
    // ones (m = -1 mod 2^limbBits, so that -m^-1 mod 2^limbBits is 1 and each
    // step's quotient digit is the lowest limb as it stands). MontgomeryParams
    // then reduces modulo such a multiple of the modulus, one limb longer.
    virtual bool prefersAllOnesLowLimb() const { return false; }
    virtual MontgomeryShape shape(int modulusBits) const = 0;
    // The shape for moduli whose products mostly run two at a time
    // (multiplyPair), where the units' throughput rather than one product's
    // serial chain sets the pace; by default the same.
    virtual MontgomeryShape pairedShape(int modulusBits) const { return shape(modulusBits); }
    // Plain little-endian limbs (shape.limbs of them) to storage order and back;
    // store writes the padding words as zero.
    virtual void store(uint64_t* stored, const uint64_t* limbs, const MontgomeryShape& shape) const = 0;
    virtual void load(uint64_t* limbs, const uint64_t* stored, const MontgomeryShape& shape) const = 0;
    // r = a * b * R^-1 mod m, below slack * m, when a and b are below slack * m,
    // or when a is any stored value (below R) and b is below m. r may alias a or b.
    virtual void multiply(uint64_t* r, const uint64_t* a, const uint64_t* b,
                          const MontgomeryModulus& m, uint64_t* scratch) const = 0;
    // r = a * a * R^-1 mod m under multiply's contract for a = b (a below
    // slack * m); r may alias a. By default a product like any other.
    virtual void square(uint64_t* r, const uint64_t* a, const MontgomeryModulus& m, uint64_t* scratch) const {
        multiply(r, a, a, m, scratch);
    }
    // Two independent squarings at once (as multiplyPair); by default one
    // after the other.
    virtual void squarePair(uint64_t* r1, const uint64_t* a1, const MontgomeryModulus& m1, uint64_t* scratch1,
                            uint64_t* r2, const uint64_t* a2, const MontgomeryModulus& m2, uint64_t* scratch2) const {
        square(r1, a1, m1, scratch1);
        square(r2, a2, m2, scratch2);
    }
    // out = entry `index` of a table of `entries` stored residues, one after
    // another, read by touching every word of every entry with masks, so that
    // neither the time nor the memory accesses depend on the index. By
    // default word by word (selectEntry).
    virtual void select(uint64_t* out, const uint64_t* table, int entries, int index,
                        const MontgomeryShape& shape) const;
    // Whether multiplyPair and squarePair interleave the two, so that pairs
    // run faster than the same products one at a time.
    virtual bool interleavesPairs() const { return false; }
    // Two independent products at once, r1 = a1 * b1 * R^-1 mod m1 and
    // r2 = a2 * b2 * R^-1 mod m2, for two moduli of one shape, each under
    // multiply's contract. A kernel whose product waits on a serial chain
    // interleaves the two to hide it; by default they run one after the other.
    virtual void multiplyPair(uint64_t* r1, const uint64_t* a1, const uint64_t* b1, const MontgomeryModulus& m1,
                              uint64_t* scratch1, uint64_t* r2, const uint64_t* a2, const uint64_t* b2,
                              const MontgomeryModulus& m2, uint64_t* scratch2) const {
        multiply(r1, a1, b1, m1, scratch1);
        multiply(r2, a2, b2, m2, scratch2);
    }
};

// Every kernel built into the program, the portable one first, whether this
// CPU runs it or not.
std::span<const MontgomeryKernel* const> montgomeryKernels();

// The kernel for a modulus of `bits` bits: the one `requested` names when
// this CPU runs it and it serves the size, else the fastest one that does.
// requested may be null or name no kernel.
const MontgomeryKernel& montgomeryKernelFor(int modulusBits, const char* requested);

// The same with the request read once from the environment variable
// TESSARIN_KERNEL ("ifma", "adx" or "portable"), which lets a benchmark or a
// test run every kernel on one machine.
const MontgomeryKernel& montgomeryKernelFor(int modulusBits);

// Each kernel, for the registry.
const MontgomeryKernel& portableMontgomeryKernel();
const MontgomeryKernel& adxMontgomeryKernel();
const MontgomeryKernel& ifmaMontgomeryKernel();

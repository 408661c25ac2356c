#pragma once
// The random source of the random effects. In production it is the C library
// generator seeded with the processor clock (srand(clock()), then rand());
// tests install a source of their own to make frames repeatable.
class CTransRandom {
public:
    virtual ~CTransRandom() = default;
    // Reseeds the generator (production: with the processor clock).
    virtual void Seed() = 0;
    // The next number, 0 ... RAND_MAX.
    virtual int Next() = 0;
};

// The source the effects use; never null.
CTransRandom& TransRandom();
// Installs a source (null restores the C library one); returns the previous
// one installed, or null when it was the C library one.
CTransRandom* SetTransRandom(CTransRandom* source);

// A repeatable source: a fixed seed and a small linear congruential
// generator, independent of the C library's state.
class CTransFixedRandom : public CTransRandom {
public:
    explicit CTransFixedRandom(unsigned seed) : seed_(seed), state_(seed) {}
    void Seed() override { state_ = seed_; }
    int Next() override {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 1) & 0x3FFFFFFF);
    }

private:
    unsigned seed_;
    unsigned state_;
};

#pragma once

#include <cmath>
#include <cstdint>
#include <span>

namespace plovik::corpus {

__extension__ using Uint128 = unsigned __int128;

// xoshiro256** seeded through splitmix64. Every draw is our own arithmetic (no std distributions, whose
// results differ between standard libraries), so one seed gives the same corpus everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) {
        for (uint64_t& s : m_state) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            s = z ^ (z >> 31);
        }
    }

    uint64_t next() {
        const uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // Uniform in [0, n); 0 when n is 0.
    uint64_t below(uint64_t n) { return static_cast<uint64_t>((static_cast<Uint128>(next()) * n) >> 64); }
    // Uniform in [lo, hi].
    int64_t range(int64_t lo, int64_t hi) {
        return lo + static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo) + 1));
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }

    // exp(N(mu, sigma)), a heavy-tailed size.
    double logNormal(double mu, double sigma) {
        const double u1 = 1.0 - unit();
        const double u2 = unit();
        const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
        return std::exp(mu + sigma * z);
    }
    // Number of failures before the first success with probability p (mean (1 - p) / p).
    int64_t geometric(double p) {
        int64_t n = 0;
        while (n < 10000 && !chance(p)) ++n;
        return n;
    }

    template <typename T>
    const T& pick(std::span<const T> items) {
        return items[below(items.size())];
    }
    // An index drawn with the given weights.
    size_t weighted(std::span<const double> weights) {
        double total = 0;
        for (double w : weights) total += w;
        double x = unit() * total;
        for (size_t i = 0; i < weights.size(); ++i) {
            if (x < weights[i]) return i;
            x -= weights[i];
        }
        return weights.empty() ? 0 : weights.size() - 1;
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t m_state[4];
};

}  // namespace plovik::corpus

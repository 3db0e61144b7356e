// sha256vier.c – SHA-256 für vier Nachrichten zugleich, eine je Bahn eines 128-Bit-Vektors
// (WebAssembly SIMD). Die Prüfung hasht viele unabhängige Blöcke; der Digest des Browsers nutzt
// die SHA-Befehle der CPU nicht, vier Bahnen nebeneinander schaffen auf einem Kern fast das Doppelte.
// Übersetzt mit clang nach wasm32, ohne Laufzeitbibliothek. Auffüllen und Länge hängt der Aufrufer
// an (pruefworker.js); hier wird nur komprimiert.
#include <stdint.h>
#include <wasm_simd128.h>

static const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

#define ROR(x, n) wasm_v128_or(wasm_u32x4_shr(x, n), wasm_i32x4_shl(x, 32 - (n)))
#define XOR3(a, b, c) wasm_v128_xor(wasm_v128_xor(a, b), c)
#define SUMME0(x) XOR3(ROR(x, 2), ROR(x, 13), ROR(x, 22))
#define SUMME1(x) XOR3(ROR(x, 6), ROR(x, 11), ROR(x, 25))
#define KLEIN0(x) XOR3(ROR(x, 7), ROR(x, 18), wasm_u32x4_shr(x, 3))
#define KLEIN1(x) XOR3(ROR(x, 17), ROR(x, 19), wasm_u32x4_shr(x, 10))
#define ADD(a, b) wasm_i32x4_add(a, b)

// Vier Wörter je Bahn laden (big-endian) und so drehen, dass Vektor i Wort i aller Bahnen hält.
static inline void woerterLaden(v128_t* w, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2,
                                const uint8_t* p3) {
  const v128_t tausch = wasm_i8x16_const(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  const v128_t r0 = wasm_i8x16_swizzle(wasm_v128_load(p0), tausch);
  const v128_t r1 = wasm_i8x16_swizzle(wasm_v128_load(p1), tausch);
  const v128_t r2 = wasm_i8x16_swizzle(wasm_v128_load(p2), tausch);
  const v128_t r3 = wasm_i8x16_swizzle(wasm_v128_load(p3), tausch);
  const v128_t t0 = wasm_i32x4_shuffle(r0, r1, 0, 4, 1, 5);
  const v128_t t1 = wasm_i32x4_shuffle(r2, r3, 0, 4, 1, 5);
  const v128_t t2 = wasm_i32x4_shuffle(r0, r1, 2, 6, 3, 7);
  const v128_t t3 = wasm_i32x4_shuffle(r2, r3, 2, 6, 3, 7);
  w[0] = wasm_i32x4_shuffle(t0, t1, 0, 1, 4, 5);
  w[1] = wasm_i32x4_shuffle(t0, t1, 2, 3, 6, 7);
  w[2] = wasm_i32x4_shuffle(t2, t3, 0, 1, 4, 5);
  w[3] = wasm_i32x4_shuffle(t2, t3, 2, 3, 6, 7);
}

// zustand: acht Vektoren, Vektor i hält Zustandswort i der vier Bahnen. zeiger[b]: nächste
// 64 Bytes der Bahn b; schritt[b]: 64, oder 0 für eine Bahn, die nur mitläuft (ihr Zustand wird
// danach nicht mehr gelesen). Komprimiert `bloecke` Blöcke zu 64 Bytes je Bahn.
__attribute__((export_name("sha256_vier"))) void sha256_vier(v128_t* zustand, const uint8_t** zeiger,
                                                                const uint32_t* schritt, uint32_t bloecke) {
  v128_t a = zustand[0], b = zustand[1], c = zustand[2], d = zustand[3];
  v128_t e = zustand[4], f = zustand[5], g = zustand[6], h = zustand[7];
  const uint8_t *p0 = zeiger[0], *p1 = zeiger[1], *p2 = zeiger[2], *p3 = zeiger[3];
  const uint32_t s0 = schritt[0], s1 = schritt[1], s2 = schritt[2], s3 = schritt[3];
  while (bloecke--) {
    v128_t w[16];
    for (int q = 0; q < 4; q++) woerterLaden(w + 4 * q, p0 + 16 * q, p1 + 16 * q, p2 + 16 * q, p3 + 16 * q);
    v128_t A = a, B = b, C = c, D = d, E = e, F = f, G = g, H = h;
    for (int t = 0; t < 64; t++) {
      if (t >= 16)
        w[t & 15] = ADD(ADD(KLEIN1(w[(t - 2) & 15]), w[(t - 7) & 15]), ADD(KLEIN0(w[(t - 15) & 15]), w[t & 15]));
      // Ch(e,f,g) und Maj(a,b,c) als Bitauswahl.
      const v128_t t1 = ADD(ADD(ADD(H, SUMME1(E)), wasm_v128_bitselect(F, G, E)),
                            ADD(wasm_i32x4_splat((int32_t)K[t]), w[t & 15]));
      const v128_t t2 = ADD(SUMME0(A), wasm_v128_bitselect(C, B, wasm_v128_xor(A, B)));
      H = G;
      G = F;
      F = E;
      E = ADD(D, t1);
      D = C;
      C = B;
      B = A;
      A = ADD(t1, t2);
    }
    a = ADD(a, A);
    b = ADD(b, B);
    c = ADD(c, C);
    d = ADD(d, D);
    e = ADD(e, E);
    f = ADD(f, F);
    g = ADD(g, G);
    h = ADD(h, H);
    p0 += s0;
    p1 += s1;
    p2 += s2;
    p3 += s3;
  }
  zustand[0] = a;
  zustand[1] = b;
  zustand[2] = c;
  zustand[3] = d;
  zustand[4] = e;
  zustand[5] = f;
  zustand[6] = g;
  zustand[7] = h;
}

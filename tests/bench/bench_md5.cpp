// MD5 throughput of the library's own implementation against OpenSSL's, side by side.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "identity/md5.h"

namespace {

// A fixed pattern, so every implementation hashes the same bytes in every run: it starts 7, 138,
// 13, the third being 269 reduced modulo 256. It is built before the timed loop.
std::vector<std::uint8_t> Input(std::size_t length) {
  std::vector<std::uint8_t> input(length);
  for (std::size_t i = 0; i < length; ++i) input[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return input;
}

void BM_Md5Vornel(benchmark::State& state) {
  const auto input = Input(static_cast<std::size_t>(state.range(0)));
  std::uint8_t digest[16];
  for (auto _ : state) {
    vornel::Md5Digest(input.data(), static_cast<std::uint32_t>(input.size()), digest);
    benchmark::DoNotOptimize(digest);
  }
  // Total bytes hashed, from which the library derives the bytes-per-second figure that makes the
  // three implementations comparable at each length.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Md5OpenSsl(benchmark::State& state) {
  const auto input = Input(static_cast<std::size_t>(state.range(0)));
  std::uint8_t digest[16];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// OpenSSL's one-shot call sets up a context per digest; the low-level context shows its raw
// block speed without that set-up.
void BM_Md5OpenSslReusedContext(benchmark::State& state) {
  const auto input = Input(static_cast<std::size_t>(state.range(0)));
  std::uint8_t digest[16];
  unsigned int length = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Fetched once outside the loop, so the algorithm lookup is not paid for each digest.
  const EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  for (auto _ : state) {
    // Each round must start with this call, because a finalised context accepts no more data until
    // it is initialised again.
    EVP_DigestInit_ex(context, md5, nullptr);
    EVP_DigestUpdate(context, input.data(), input.size());
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  // A fetched algorithm is owned by the caller and has to be freed; the cast is there because
  // EVP_MD_free takes a non-const pointer.
  EVP_MD_free(const_cast<EVP_MD*>(md5));
  EVP_MD_CTX_free(context);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// MD5 works in 64-byte blocks and always adds padding. 16 bytes take one block, 64 bytes take two,
// and 8192 bytes take 129, so the short lengths show the fixed cost per call and the long one the
// block speed.
BENCHMARK(BM_Md5Vornel)->Arg(16)->Arg(64)->Arg(8192);
BENCHMARK(BM_Md5OpenSsl)->Arg(16)->Arg(64)->Arg(8192);
BENCHMARK(BM_Md5OpenSslReusedContext)->Arg(16)->Arg(64)->Arg(8192);

}  // namespace

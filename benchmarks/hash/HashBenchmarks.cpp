// SHA-1 over 1, 10 and 100 MiB of random bytes, fed in 64 KiB pieces as the
// asset tools feed files, beside OpenSSL's SHA-1 (Debian libssl-dev) over the
// same pieces, in the same run and in turn. Both digests must agree.

#include <VqCore/Math/Sha1.h>

#include <support/PairedTable.h>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    // Times the VQ SHA-1 against OpenSSL's on identical buffers and checks that the two digests
    // match. Both hashing functions cut the buffer into pieces of the same size, so neither gains
    // from larger updates. For each size, main fills a buffer, has the two timed in turn, then
    // compares the results; the table is printed only once all sizes agree.
    constexpr std::size_t Piece = 64 * 1024;

    std::array<unsigned char, 20> Ours(const std::vector<unsigned char>& bytes)
    {
        VQ::Sha1 sha;
        for (std::size_t offset = 0; offset < bytes.size(); offset += Piece)
        {
            // The minimum shortens the last piece when the size is no multiple of Piece; 1 MiB
            // splits into exactly 16. An empty input skips the loop and goes straight to Final.
            sha.Update(bytes.data() + offset, std::min(Piece, bytes.size() - offset));
        }
        const std::array<VQ::u8, 20> digest = sha.Final();
        std::array<unsigned char, 20> out;
        std::copy(digest.begin(), digest.end(), out.begin());
        return out;
    }

    std::array<unsigned char, 20> OpenSsl(const std::vector<unsigned char>& bytes)
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
        for (std::size_t offset = 0; offset < bytes.size(); offset += Piece)
        {
            EVP_DigestUpdate(context, bytes.data() + offset, std::min(Piece, bytes.size() - offset));
        }
        std::array<unsigned char, 20> out;
        unsigned int length = 0;
        // SHA-1 writes 20 bytes, exactly filling out. The context must stay alive until this call
        // and is freed right after.
        EVP_DigestFinal_ex(context, out.data(), &length);
        EVP_MD_CTX_free(context);
        return out;
    }
} // namespace

int main()
{
    std::vector<VqBenchmark::PairedRow> rows;
    for (const std::size_t mebibytes : { std::size_t(1), std::size_t(10), std::size_t(100) })
    {
        std::vector<unsigned char> bytes(mebibytes << 20);
        // Seeding with the size makes the bytes repeat from run to run while differing between
        // sizes.
        std::mt19937 random{ static_cast<unsigned>(mebibytes) };
        for (unsigned char& byte : bytes)
        {
            byte = static_cast<unsigned char>(random());
        }
        std::array<unsigned char, 20> ours{}, theirs{};
        // The largest size gets 5 rounds instead of 9 to limit the running time. The lambdas write
        // to the outer arrays, so the digests remain available for the check below.
        rows.push_back(VqBenchmark::TimeInTurn("SHA-1, MiB", double(mebibytes), mebibytes >= 100 ? 5 : 9, [] {},
            { [&] { ours = Ours(bytes); }, [&] { theirs = OpenSsl(bytes); } }));
        if (ours != theirs)
        {
            std::fprintf(stderr, "the digests of %zu MiB differ\n", mebibytes);
            return 1;
        }
    }
    VqBenchmark::PrintTable("SHA-1 beside OpenSSL (medians)", { "Sha1", "OpenSSL" }, rows);
    return 0;
}

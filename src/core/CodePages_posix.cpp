// Code pages other than Windows-1252 through glibc's iconv.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

namespace qv {

namespace {

// Length of the UTF-8 sequence that starts with byte b (1 for anything invalid).
size_t Utf8Length(unsigned char b) {
    if (b >= 0xF0 && b <= 0xF4) return 4;
    if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
    if (b >= 0xC2) return 2;
    return 1;
}

class TIconv {
public:
    TIconv(const std::string& to, const std::string& from) : FHandle(::iconv_open(to.c_str(), from.c_str())) {}
    ~TIconv() {
        if (Valid()) ::iconv_close(FHandle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return FHandle; }

private:
    iconv_t FHandle;
};

}  // namespace

bool SystemKnowsCodePage(const std::string& codePage) {
    return TIconv("UTF-8", codePage).Valid() && TIconv(codePage, "UTF-8").Valid();
}

// Converts `in` from one code page to another; what cannot be converted becomes '?'.
bool ConvertWithSystem(std::string_view in, const std::string& from, const std::string& to, std::string& out) {
    TIconv cd(to, from);
    if (!cd.Valid()) return false;
    const bool fromUtf8 = from == "UTF-8";
    // Sized once for the worst case (a 4-byte UTF-8 form per input byte) so that passwords leave no
    // copies behind in freed buffers.
    out.assign(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());  // iconv does not write its input
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (::iconv(cd.Get(), &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG || dstLeft == 0) break;  // cannot happen with the size above
        // EILSEQ or EINVAL: one character cannot be converted; write '?' in its place.
        const size_t skip = fromUtf8 ? std::min(Utf8Length(static_cast<unsigned char>(*src)), srcLeft) : 1;
        src += skip;
        srcLeft -= skip;
        *dst++ = '?';
        --dstLeft;
        ::iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv(cd.Get(), nullptr, nullptr, &dst, &dstLeft);
    out.resize(out.size() - dstLeft);
    return true;
}

}  // namespace qv

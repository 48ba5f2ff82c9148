#pragma once
// Reading JSON that comes from outside (servers, providers, files other programs can touch) with a
// bound on its nesting: a document nested deeper than any format of the app needs is refused while
// it is read, before it is built, so no later recursive step (a copy, a conversion, a canonical
// form) ever meets it. The parser itself keeps its own stack on the heap: it never recurses.
// Include from sources only: the JSON library is heavy.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace orvanta {

// The deepest nesting of objects and arrays read from outside. The app's formats need far less: a
// pull page holds changes whose event records nest at most 16 deep (the backup format's bound) under
// three levels of its own; an AI reply, a realtime message, a stored session a handful.
inline constexpr int kMaxOutsideJsonDepth = 64;

enum class JsonRefusal { none, syntax, tooDeep };

namespace bounded_json_detail {

// Builds the document like the library's own parser, counting containers as they open.
template <typename Json> class DepthLimitedBuilder {
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    DepthLimitedBuilder(Json& result, int maxDepth) : dom_(result, false), maxDepth_(maxDepth) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) { return dom_.number_float(value, text); }
    bool string(string_t& value) { return dom_.string(value); }
    bool binary(binary_t& value) { return dom_.binary(value); }
    bool key(string_t& value) { return dom_.key(value); }
    bool start_object(std::size_t size) { return open() && dom_.start_object(size); }
    bool start_array(std::size_t size) { return open() && dom_.start_array(size); }
    bool end_object()
    {
        --depth_;
        return dom_.end_object();
    }
    bool end_array()
    {
        --depth_;
        return dom_.end_array();
    }
    template <typename Exception> bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        return dom_.parse_error(position, token, error);
    }

    bool tooDeep() const { return tooDeep_; }

private:
    bool open()
    {
        if (++depth_ > maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int maxDepth_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

} // namespace bounded_json_detail

// The JSON document in [first, last) (UTF-8), or a discarded value when it is not JSON or nests
// objects and arrays more than `maxDepth` deep; `refusal` (when given) says which.
template <typename Json = nlohmann::json>
Json parseBoundedJson(const char* first, const char* last, JsonRefusal* refusal = nullptr,
                      int maxDepth = kMaxOutsideJsonDepth)
{
    Json result;
    bounded_json_detail::DepthLimitedBuilder<Json> builder(result, maxDepth);
    const bool parsed = Json::sax_parse(first, last, &builder);
    if (refusal)
        *refusal = parsed ? JsonRefusal::none : builder.tooDeep() ? JsonRefusal::tooDeep : JsonRefusal::syntax;
    if (!parsed)
        return Json(nlohmann::detail::value_t::discarded);
    return result;
}

template <typename Json = nlohmann::json>
Json parseBoundedJson(const std::string& text, JsonRefusal* refusal = nullptr, int maxDepth = kMaxOutsideJsonDepth)
{
    return parseBoundedJson<Json>(text.data(), text.data() + text.size(), refusal, maxDepth);
}

} // namespace orvanta

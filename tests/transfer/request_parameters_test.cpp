// The query parser: split at the raw '&' and '=', then each name and value percent-decoded.
#include <gtest/gtest.h>

#include "transfer/request_parameters.h"

namespace lorvane {
namespace {

std::optional<std::string> parameter(const std::string& target, const std::string& name) {
    return RequestParameters(target).get(name);
}

TEST(RequestParameters, EncodedAmpersandsAndEqualsSignsStayInTheirValue) {
    EXPECT_EQ(parameter("/createfile?path=%2Fa%26b.txt&size=3", "path"), "/a&b.txt");
    EXPECT_EQ(parameter("/createfile?path=%2Fa%26b.txt&size=3", "size"), "3");
    EXPECT_EQ(parameter("/createfile?path=%2Fa%26b.txt&size=3", "b.txt"), std::nullopt);
    EXPECT_EQ(parameter("/createdir?path=%2Fx%3Dy", "path"), "/x=y");
    EXPECT_EQ(parameter("/rename?path=%2Fa%26size%3D1&newpath=%2Fb", "path"), "/a&size=1");
    EXPECT_EQ(parameter("/rename?path=%2Fa%26size%3D1&newpath=%2Fb", "size"), std::nullopt);
    EXPECT_EQ(parameter("/x?k%3Dv=1", "k=v"), "1");
    EXPECT_EQ(parameter("/x?k%26v=1", "k&v"), "1");
}

// For every query without an encoded '&' or '=' the parameters are what they always were.
TEST(RequestParameters, OtherQueriesReadAsBefore) {
    struct Case {
        const char* target;
        const char* name;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"/getcontent?path=/Music", "path", "/Music"},
        {"/getcontent?path=%2FMusic%2FLive", "path", "/Music/Live"},
        {"/getfile?path=/a%20b;c,%C3%BC.txt", "path", "/a b;c,\xC3\xBC.txt"},
        {"/x?path=a+b", "path", "a+b"},  // '+' is not a space here
        {"/x?a=1&b=2=3", "b", "2=3"},    // split at the first '='
        {"/x?path", "path", ""},         // no '=': an empty value
        {"/x?path=", "path", ""},
        {"/x?&&path=1&", "path", "1"},      // empty pairs are ignored
        {"/x?path=1&path=2", "path", "1"},  // the first value counts
        {"/x?=1&path=2", "", "1"},          // an empty name is a name
        {"/x", "path", std::nullopt},       // no query
        {"/x?", "path", std::nullopt},
        {"/x?path=%00.txt", "path", std::string("\0.txt", 5)},
        {"/x?p%61th=%2e%2e", "path", ".."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parameter(c.target, c.name), c.value) << c.target;
    }
}

// A malformed percent escape loses its pair instead of throwing out of the parser.
TEST(RequestParameters, MalformedEscapesLoseTheirPairOnly) {
    for (const char* target : {"/x?path=%zz", "/x?path=%", "/x?path=a%2", "/x?path=%g0"}) {
        std::optional<RequestParameters> parameters;
        EXPECT_NO_THROW(parameters.emplace(target)) << target;
        if (parameters) {
            EXPECT_EQ(parameters->get("path"), std::nullopt) << target;
        }
    }
    EXPECT_EQ(parameter("/x?path=%zz&size=3", "size"), "3");
    EXPECT_EQ(parameter("/x?p%zz=1&path=/a", "path"), "/a");
}

}  // namespace
}  // namespace lorvane

// The base of the host classes: exactly the listed interfaces, one identity,
// reference counts that destroy at zero, and creation that never throws.
#include "com_object.h"
#include "module_lock.h"

#include "winc/atl.h"
#include "winc/com.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Exercises host::com_object, which gives a class its IUnknown behaviour from a list of
// interfaces, using two test interfaces and a third that no class lists. square counts its live
// instances so tests can see exactly when the last Release destroys it. refusing throws from its
// constructor in three ways, to show how create_instance turns exceptions into HRESULTs and error
// info. apartment_row opts into counting without locks. Several tests check host::module_in_use()
// after releasing, so a reference any test keeps would show up in those checks.
struct shape : IUnknown {
    WINC_IID("6A4F31B2-0C5D-4E7A-9B21-3D8E5F60A711");
    virtual int corners() = 0;
};
struct named : IUnknown {
    WINC_IID("6A4F31B2-0C5D-4E7A-9B21-3D8E5F60A712");
    virtual const char* name() = 0;
};
struct never_answered : IUnknown {
    WINC_IID("6A4F31B2-0C5D-4E7A-9B21-3D8E5F60A713");
};

int live_squares = 0;

class square final : public host::com_object<square, shape, named> {
public:
    square() { ++live_squares; }
    ~square() { --live_squares; }
    int corners() override { return 4; }
    const char* name() override { return "square"; }
};

class refusing final : public host::com_object<refusing, shape> {
public:
    explicit refusing(int how)
    {
        // Covers bad_alloc, a standard exception that carries text, and a thrown value that is not
        // an exception class.
        if (how == 0) throw std::bad_alloc();
        if (how == 1) throw std::runtime_error("no room on the map");
        throw 42;
    }
    int corners() override { return 0; }
};

// p starts as a non-null value, so the tests can see that QueryInterface writes null on refusal. A
// returned pointer carries one reference that the caller owns.
template <class I> I* query(IUnknown* object, HRESULT* hr = nullptr)
{
    void* p = reinterpret_cast<void*>(1);
    HRESULT result = object->QueryInterface(winc::iid_of<I>(), &p);
    if (hr) *hr = result;
    return static_cast<I*>(p);
}

std::u16string take_error_text()
{
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK) return u"<none>";
    CComBSTR text;
    info->GetDescription(&text);
    return text.m_str ? std::u16string(text.m_str) : std::u16string();
}

TEST(com_object, answers_exactly_the_listed_interfaces_with_one_identity)
{
    CComPtr<shape> s;
    // The new object comes back already holding one reference, through the interface that was
    // asked for.
    ASSERT_EQ(square::create_instance(winc::iid_of<shape>(), reinterpret_cast<void**>(&s)), S_OK);
    EXPECT_EQ(s->corners(), 4);

    CComPtr<named> n;
    // Attach adopts the reference query added, without adding another.
    n.Attach(query<named>(s));
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->name(), "square");

    HRESULT hr = S_OK;
    EXPECT_EQ(query<never_answered>(s, &hr), nullptr);
    EXPECT_EQ(hr, E_NOINTERFACE);
    // IClassFactory also derives from IUnknown, but it is not in the list, so it is refused.
    EXPECT_EQ(query<IClassFactory>(s, &hr), nullptr);
    EXPECT_EQ(hr, E_NOINTERFACE);

    // Whichever interface is asked, IUnknown is the same pointer.
    CComPtr<IUnknown> from_shape, from_named;
    from_shape.Attach(query<IUnknown>(s));
    from_named.Attach(query<IUnknown>(n));
    EXPECT_EQ(from_shape.p, from_named.p);
    EXPECT_TRUE(s.IsEqualObject(n));

    // A null out-pointer gives E_POINTER rather than a write through null.
    EXPECT_EQ(s->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(com_object, lives_while_referenced_and_frees_the_module_after)
{
    // Precondition: every earlier test has released all it held.
    ASSERT_FALSE(host::module_in_use());
    shape* s = nullptr;
    ASSERT_EQ(square::create_instance(winc::iid_of<shape>(), reinterpret_cast<void**>(&s)), S_OK);
    EXPECT_EQ(live_squares, 1);
    EXPECT_TRUE(host::module_in_use());

    named* n = query<named>(s);
    // Release returns the remaining count. After s lets go, only n keeps the object alive, at
    // count 1.
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(live_squares, 1);
    EXPECT_EQ(n->Release(), 0u);
    EXPECT_EQ(live_squares, 0);
    EXPECT_FALSE(host::module_in_use());
}

int live_rows = 0;

// Counted as the per-row classes are: without locked updates.
class apartment_row final : public host::com_object<apartment_row, shape> {
public:
    static constexpr bool apartment_counted = true;
    apartment_row() { ++live_rows; }
    ~apartment_row() { --live_rows; }
    int corners() override { return 0; }
};

TEST(com_object, only_classes_that_say_so_are_counted_without_locks_and_they_count_alike)
{
    // Checked at compile time: only a class that declares the flag is counted without locks.
    static_assert(!square::plain_counts() && !refusing::plain_counts());
    static_assert(apartment_row::plain_counts());

    shape* s = nullptr;
    ASSERT_EQ(apartment_row::create_instance(winc::iid_of<shape>(), reinterpret_cast<void**>(&s)), S_OK);
    // Counts go 1 to 2 here, to 3 after the query, then back to 1. The identity pointer's release
    // then destroys the object.
    EXPECT_EQ(s->AddRef(), 2u);
    CComPtr<IUnknown> identity;
    identity.Attach(query<IUnknown>(s));
    EXPECT_EQ(s->Release(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(live_rows, 1);
    identity.Release();
    EXPECT_EQ(live_rows, 0);
    EXPECT_FALSE(host::module_in_use());
}

TEST(com_object, server_locks_keep_the_module_and_an_extra_unlock_is_ignored)
{
    // An unlock with no lock held is ignored, so the single lock below is undone by a single
    // unlock.
    host::lock_server(false);
    host::lock_server(true);
    EXPECT_TRUE(host::module_in_use());
    host::lock_server(false);
    EXPECT_FALSE(host::module_in_use());
}

TEST(com_object, a_refused_interface_at_creation_leaves_nothing_behind)
{
    void* out = reinterpret_cast<void*>(1);
    // The object is built and then dropped when the interface is refused. out is nulled and the
    // live count returns to 0.
    EXPECT_EQ(square::create_instance(winc::iid_of<never_answered>(), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(live_squares, 0);
    EXPECT_FALSE(host::module_in_use());
    EXPECT_EQ(square::create_instance(IID_IUnknown, nullptr), E_POINTER);
}

TEST(com_object, a_throwing_constructor_becomes_a_failure_with_its_text)
{
    struct expectation {
        int how;
        HRESULT hr;
        std::u16string text;
    };
    const expectation cases[] = {
        {0, E_OUTOFMEMORY, u"<none>"},
        {1, E_FAIL, u"no room on the map"},
        {2, E_FAIL, u"unexpected failure while creating a host object"},
    };
    for (const expectation& c : cases) {
        SCOPED_TRACE(c.how);
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(refusing::create_instance(winc::iid_of<shape>(), &out, c.how), c.hr);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(take_error_text(), c.text);
        EXPECT_FALSE(host::module_in_use());
    }
}

} // namespace

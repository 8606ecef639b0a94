#include "core/sheet/comautomation_windows.h"

#include "common/widetext_windows.h"
#include "core/sheet/failurecode.h"

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace {

std::string describe(const std::string& member, HRESULT code)
{
    return member + ": " + hresultName(static_cast<std::uint32_t>(code));
}

BSTR bstrOf(const std::string& utf8)
{
    // Our texts are UTF-8 throughout, so they are converted from UTF-8 rather than from
    // the ANSI code page, and no character is lost on the way.
    const std::wstring text = wideText(utf8);
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Owns one VARIANT.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    ~Variant() { VariantClear(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* get() { return &v_; }

private:
    VARIANT v_;
};

// Owns one reference to an IDispatch.
class Dispatch {
public:
    explicit Dispatch(IDispatch* pointer) : p_(pointer) {}
    ~Dispatch()
    {
        if (p_)
            p_->Release();
    }
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;
    IDispatch* get() const { return p_; }

private:
    IDispatch* p_;
};

// One value into a VARIANT, by its C++ type.
void setValue(VARIANT* target, std::monostate) { target->vt = VT_EMPTY; }
void setValue(VARIANT* target, const std::string& text)
{
    target->vt = VT_BSTR;
    target->bstrVal = bstrOf(text);
}
void setValue(VARIANT* target, std::int32_t number)
{
    target->vt = VT_I4;
    target->lVal = number;
}
void setValue(VARIANT* target, double number)
{
    target->vt = VT_R8;
    target->dblVal = number;
}
void setValue(VARIANT* target, bool flag)
{
    target->vt = VT_BOOL;
    target->boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

// A two-dimensional array (rows, columns), both counted from 1, as Range.Value takes it.
// The first dimension runs fastest in memory.
void setTable(VARIANT* target, const ValueTable& table, const std::string& member)
{
    SAFEARRAYBOUND bounds[2];
    bounds[0].lLbound = 1;
    bounds[0].cElements = static_cast<ULONG>(table.rows);
    bounds[1].lLbound = 1;
    bounds[1].cElements = static_cast<ULONG>(table.columns);
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array)
        throwAutomationError(describe(member, E_OUTOFMEMORY));
    VARIANT* cells = nullptr;
    if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&cells)))) {
        SafeArrayDestroy(array);
        throwAutomationError(describe(member, E_UNEXPECTED));
    }
    for (int r = 0; r < table.rows; ++r)
        for (int c = 0; c < table.columns; ++c)
            std::visit([&](const auto& value) { setValue(&cells[r + c * table.rows], value); },
                       table.cells[static_cast<std::size_t>(r * table.columns + c)]);
    SafeArrayUnaccessData(array);
    target->vt = VT_ARRAY | VT_VARIANT;
    target->parray = array;
}

void setVariant(VARIANT* target, const AutomationValue& value, const std::string& member)
{
    if (const auto* table = std::get_if<std::shared_ptr<const ValueTable>>(&value)) {
        setTable(target, **table, member);
        return;
    }
    if (std::holds_alternative<std::shared_ptr<AutomationObject>>(value))
        throwAutomationError(member + ": an object cannot be passed");
    std::visit(
        [&](const auto& scalar) {
            using T = std::decay_t<decltype(scalar)>;
            if constexpr (!std::is_same_v<T, std::shared_ptr<AutomationObject>> &&
                          !std::is_same_v<T, std::shared_ptr<const ValueTable>>)
                setValue(target, scalar);
        },
        value);
}

AutomationValue fromVariant(VARIANT* value);

class ComObject : public AutomationObject {
public:
    explicit ComObject(IDispatch* pointer) : dispatch_(pointer) {}

    AutomationValue get(const std::string& member, const std::vector<AutomationValue>& arguments) override
    {
        // IDispatch takes its arguments last to first.
        std::vector<Variant> values(arguments.size());
        std::vector<VARIANT> raw(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            setVariant(values[i].get(), arguments[i], member);
            raw[arguments.size() - 1 - i] = *values[i].get();
        }
        DISPPARAMS parameters{};
        parameters.rgvarg = raw.empty() ? nullptr : raw.data();
        parameters.cArgs = static_cast<UINT>(raw.size());
        Variant result;
        invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, parameters, result.get());
        return fromVariant(result.get());
    }

    void put(const std::string& member, const AutomationValue& value) override
    {
        Variant argument;
        setVariant(argument.get(), value, member);
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS parameters{};
        parameters.rgvarg = argument.get();
        parameters.cArgs = 1;
        parameters.rgdispidNamedArgs = &named;
        parameters.cNamedArgs = 1;
        invoke(member, DISPATCH_PROPERTYPUT, parameters, nullptr);
    }

private:
    void invoke(const std::string& member, WORD flags, DISPPARAMS& parameters, VARIANT* result)
    {
        std::wstring name = wideText(member);
        LPOLESTR names[] = {name.data()};
        DISPID id = 0;
        HRESULT hr = dispatch_.get()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(hr))
            throwAutomationError(describe(member, hr));
        EXCEPINFO exception{};
        hr =
            dispatch_.get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result, &exception, nullptr);
        if (FAILED(hr)) {
            std::string text = describe(member, hr);
            if (exception.bstrDescription)
                text += " (" + utf8Text({exception.bstrDescription, SysStringLen(exception.bstrDescription)}) + ")";
            SysFreeString(exception.bstrSource);
            SysFreeString(exception.bstrDescription);
            SysFreeString(exception.bstrHelpFile);
            throwAutomationError(text);
        }
    }

    Dispatch dispatch_;
};

AutomationValue fromVariant(VARIANT* value)
{
    switch (value->vt) {
    case VT_DISPATCH:
        if (!value->pdispVal)
            return {};
        value->pdispVal->AddRef();
        return std::shared_ptr<AutomationObject>(std::make_shared<ComObject>(value->pdispVal));
    case VT_BSTR:
        return utf8Text({value->bstrVal, SysStringLen(value->bstrVal)});
    case VT_I4:
        return static_cast<std::int32_t>(value->lVal);
    case VT_R8:
        return value->dblVal;
    case VT_BOOL:
        return value->boolVal != VARIANT_FALSE;
    default:
        return {};
    }
}

// The export's thread in a single-threaded apartment of its own for as long as the
// export holds Excel's objects. A thread already in the multithreaded apartment stays
// there, and reaches Excel from it as before.
class ComApartment : public AutomationApartment {
public:
    explicit ComApartment(bool entered) : entered_(entered) {}
    ~ComApartment() override
    {
        if (entered_)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    void pump() override
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

private:
    bool entered_;
};

class ComConnector : public AutomationConnector {
public:
    Outcome<std::unique_ptr<AutomationApartment>, std::uint32_t> enterApartment() override
    {
        using Entered = Outcome<std::unique_ptr<AutomationApartment>, std::uint32_t>;
        const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(entered) && entered != RPC_E_CHANGED_MODE)
            return Entered::failure(static_cast<std::uint32_t>(entered));
        return std::unique_ptr<AutomationApartment>(std::make_unique<ComApartment>(SUCCEEDED(entered)));
    }

    Outcome<std::shared_ptr<AutomationObject>, std::uint32_t> create(const std::string& className) override
    {
        using Created = Outcome<std::shared_ptr<AutomationObject>, std::uint32_t>;
        CLSID id;
        const std::wstring name = wideText(className);
        HRESULT hr = CLSIDFromProgID(name.c_str(), &id);
        if (FAILED(hr))
            return Created::failure(static_cast<std::uint32_t>(hr));
        IDispatch* application = nullptr;
        hr = CoCreateInstance(id, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&application));
        if (FAILED(hr))
            return Created::failure(static_cast<std::uint32_t>(hr));
        return std::shared_ptr<AutomationObject>(std::make_shared<ComObject>(application));
    }
};

}  // namespace

std::shared_ptr<AutomationConnector> makeComAutomation() { return std::make_shared<ComConnector>(); }

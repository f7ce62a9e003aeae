#pragma once
// Result codes between components, with the values the suite's peers expect.
#include <cstdint>

using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// A failure of the system carried as a result code, so that its cause (the errno) reaches
// whoever tells the user: a customer facility of its own, never mistaken for a Windows
// code.
constexpr std::uint32_t kErrnoResultBase = 0xA0FF0000u;
constexpr HRESULT HResultFromErrno(int error) {
  return MakeHResult(kErrnoResultBase | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}
// The errno inside such a code; 0 for any other code.
constexpr int ErrnoFromHResult(HRESULT hr) {
  return (static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == kErrnoResultBase ? static_cast<int>(hr & 0xFFFF) : 0;
}

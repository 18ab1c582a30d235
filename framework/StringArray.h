// CStringArray: MFC's growable array of CString.
#pragma once
#include "framework/String.h"

#include <vector>

// Indices are INT_PTR as in MFC, but element access goes through vector::at, so an out-of-range
// index throws std::out_of_range instead of growing the array.
class CStringArray {
public:
  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  // Gives -1 for an empty array.
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return m_items.empty(); }
  // A zero or negative size empties the array, and growing adds empty strings.
  void SetSize(INT_PTR size) { m_items.resize(size > 0 ? static_cast<size_t>(size) : 0); }

  const CString& GetAt(INT_PTR i) const { return m_items.at(static_cast<size_t>(i)); }
  CString& ElementAt(INT_PTR i) { return m_items.at(static_cast<size_t>(i)); }
  void SetAt(INT_PTR i, const CString& s) { m_items.at(static_cast<size_t>(i)) = s; }
  const CString& operator[](INT_PTR i) const { return GetAt(i); }
  CString& operator[](INT_PTR i) { return ElementAt(i); }

  // Returns the new element's index, which is the old size.
  INT_PTR Add(const CString& s) { m_items.push_back(s); return GetUpperBound(); }
  INT_PTR Append(const CStringArray& other);
  void InsertAt(INT_PTR i, const CString& s, INT_PTR count = 1);
  void RemoveAt(INT_PTR i, INT_PTR count = 1);
  void RemoveAll() { m_items.clear(); }
  void Copy(const CStringArray& other) { m_items = other.m_items; }

  // Only const iteration is offered, so a range-for reads elements and changes go through
  // ElementAt, SetAt or operator[].
  std::vector<CString>::const_iterator begin() const { return m_items.begin(); }
  std::vector<CString>::const_iterator end() const { return m_items.end(); }

private:
  std::vector<CString> m_items;
};

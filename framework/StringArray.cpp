// CStringArray: the operations that move more than one element.
#include "framework/StringArray.h"

// Returns the index that the first appended element gets, which is the old size. If three elements
// were there it returns 3, even when other is empty.
INT_PTR CStringArray::Append(const CStringArray& other) {
  INT_PTR first = GetSize();
  m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
  return first;
}

// An index past the end first pads with empty strings. InsertAt(5, s, 1) on two elements leaves
// slots 2 to 4 empty and puts s at 5.
void CStringArray::InsertAt(INT_PTR i, const CString& s, INT_PTR count) {
  if (i < 0 || count <= 0) return;
  if (i > GetSize()) m_items.resize(static_cast<size_t>(i));
  m_items.insert(m_items.begin() + i, static_cast<size_t>(count), s);
}

void CStringArray::RemoveAt(INT_PTR i, INT_PTR count) {
  if (i < 0 || count <= 0 || i >= GetSize()) return;
  // A count past the end is cut at the size, so RemoveAt(3, 10) on five elements removes 3 and 4.
  INT_PTR last = i + count > GetSize() ? GetSize() : i + count;
  m_items.erase(m_items.begin() + i, m_items.begin() + last);
}

#pragma once
// Iterators over the cells of a report: all cells (headers, then the grid row by row), the
// grid cells inside a rectangle, the headers inside a rectangle, the data cells, the headers.
// Grid and header iterators hand out the drawing's shared context cell (TContextCell*); the
// data-cell and header iterators hand out the report's cells (TCell*).
#include <cstdint>
#include <vector>

#include "core/iterator.h"
#include "ui/draw/draw_types.h"

namespace tw::model {

class TCell;
class TReport;
class TReportDraw;

// Counted iterator base: freed on the last release.
class TCountedIterator : public core::IIterator {
 public:
  int AddRef() override { return ++Refs_; }
  int Release() override;

 private:
  int Refs_ = 0;
};

// Items are filled on the first HasNext; Accept may refuse an item.
class TCellIterator : public TCountedIterator {
 public:
  explicit TCellIterator(TReport& report) : Report_(&report) {}
  bool HasNext() override;
  void* Next() override;

 protected:
  // Headers, then every cell that begins at a grid slot, row by row.
  virtual void Fill();
  virtual bool Accept(void* item) {
    (void)item;
    return true;
  }
  virtual void* ItemAt(size_t position) { return Items_[position]; }
  size_t ItemCount() const { return Filled_ ? Count_ : 0; }

  TReport* Report_;
  std::vector<void*> Items_;
  size_t Count_ = 0;

 private:
  size_t Position_ = 0;
  bool Filled_ = false;
};

// Grid positions inside a zoomed rectangle, each cell once (at the first slot of its area).
// Positions are kept whole (row and column as two 32-bit values): grids of any size work.
class TCellIteratorInRect : public TCellIterator {
 public:
  TCellIteratorInRect(TReportDraw& draw, const view::TRect& rect, bool skipHidden);

 protected:
  void Fill() override;
  void* ItemAt(size_t position) override;

 private:
  TReportDraw* Draw_;
  view::TRect Rect_;
  bool SkipHidden_;
  std::vector<std::pair<int, int>> Positions_;  // row, column
};

// Header indexes whose rectangle meets the zoomed rectangle (virtual headers left out).
class THeaderIteratorInRect : public TCellIterator {
 public:
  THeaderIteratorInRect(TReportDraw& draw, const view::TRect& rect);

 protected:
  void Fill() override;
  void* ItemAt(size_t position) override;

 private:
  TReportDraw* Draw_;
  view::TRect Rect_;
  std::vector<int> Indexes_;
};

// The report's data cells (TDataCell*) or its header cells (TCell*), in list order.
class TReportListIterator : public TCountedIterator {
 public:
  enum class TList { DataCells, Headers };
  TReportListIterator(TReport& report, TList list) : Report_(&report), List_(list) {}
  bool HasNext() override;
  void* Next() override;

 private:
  TReport* Report_;
  TList List_;
  int Position_ = 0;
};

}  // namespace tw::model

#pragma once
// One row of the main window's node list, made from a node record. The row
// itself (its height) exists at once; its labels, flag and usage bar are
// made when the list first needs them (the row comes into view, is searched
// by name or is clicked), so a list of 10,000 nodes makes only the rows
// that are looked at. Once made, the content is what the record gives,
// built with the row layout data as it stands.
//
// UI thread of the main window only. The list owns the row (and the row
// its content); the row keeps a copy of its record.
#include <string>
#include <string_view>

#include "ui/controls/list.h"

class NodeRowElement : public ui::ListContainerElement {
 public:
  explicit NodeRowElement(std::string record);

  // The latency cell ("serv_delay"): set on the label when the content
  // exists, else kept until it is made.
  void SetDelayText(std::string_view text);

 protected:
  void BuildContent() override;

 private:
  std::string record_;
  std::string delay_;
};

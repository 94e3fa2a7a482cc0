// Link cells of the open task: a click sends the page the expanded target, macros replaced
// plainly outside and as quoted values inside "<%= ... %>" blocks, each block evaluated once.
#include <gtest/gtest.h>

#include <string>

#include "host/commands/open_task_fixture.h"

namespace tw::host::testing {
namespace {

class LinkCellTest : public OpenTaskTest {
 protected:
  // The page command a click on JB's A1 with that link text sends; '' when none.
  std::string Click(const std::string& link) {
    events.clear();
    ws->UrlCellClicked("JB->A1\t" + link);
    return events.empty() ? "" : events.back();
  }
};

TEST_F(LinkCellTest, MacrosAndExpressionBlocksAreExpandedAndSentByKind) {
  ws->SetDataSetName("main");
  const std::string id = c->Task()->GetTaskId();
  EXPECT_EQ(Click("url:http://h/p?q=@BBQ&u=@bbh&t=@btype&r=@rpt&c=@cl&d=@dataset&i=@taskid&v=<%=@bbh%>&e=<%=1+2%>"),
            "cmd|openwin http://h/p?q=202405--&u=U1&t=0&r=JB&c=A1&d=main&i=" + id + "&v=U1&e=3");
  EXPECT_EQ(Click("urldialog:d.html?u=@bbh"), "cmd|opendialog d.html?u=U1");
  EXPECT_EQ(Click("javascript:show('@rpt')"), "cmd|calljs show('JB')");
  EXPECT_EQ(Click("js:go(<%=@bk%>)"), "cmd|calljs go(" + Click("url:@bk").substr(12) + ")");
  EXPECT_EQ(Click("other:x=@cl"), "cmd|openwin x=A1");
  // A block that does not compute gives nothing; one that does not close stays as it is.
  EXPECT_EQ(Click("url:a<%=NOSUCHFN(%>b"), "cmd|openwin ab");
  EXPECT_EQ(Click("url:a<%=@bbh"), "cmd|openwin a<%=U1");
}

TEST_F(LinkCellTest, ValuesAreNeverExpandedAgain) {
  ws->SetDataSetName("<%=@dataset%>@bbq");
  EXPECT_EQ(Click("url:<%=@dataset%>|@dataset"), "cmd|openwin <%=@dataset%>@bbq|<%=@dataset%>@bbq");
  // Without a page nothing is sent.
  c->PageCommand = nullptr;
  EXPECT_EQ(Click("url:x"), "");
}

}  // namespace
}  // namespace tw::host::testing

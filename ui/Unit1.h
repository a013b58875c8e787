#pragma once

#include "CodeRecord.h"
#include "Forms.h"
#include "RecordFile.h"
#include "StdCtrls.h"

// The program's window. It shows the data file in the memo and counts the records that carry
// the code typed into the edit box. The handlers only read the controls, call the lookup and
// show its answer; the lookup itself knows no widgets.
class TForm1 : public TForm {
public: // published to the layout
    TMemo* Memo1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TEdit* Edit1 = nullptr;
    TButton* Button3 = nullptr;
    TLabel* Label1 = nullptr;
    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);

public:
    // Filled once, in FormCreate; never reloaded.
    TRecordTable Records{};
    TRecordFile<TCodeRecord> RecordFile;

    explicit TForm1(TComponent* Owner);

    // The number Button3Click reports for a code: the records whose code is `code`, over the
    // slots up to the memo's line count now.
    int CodeCount(const AnsiString& code);

protected:
    std::string LayoutResource() const override;
    void Publish(TPublisher& publisher) override;
};

extern TForm1* Form1;

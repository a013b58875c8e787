#include "Unit1.h"

#include "CodeCount.h"
#include "DataFile.h"
#include "Dialogs.h"
#include "RecordLoader.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {}

std::string TForm1::LayoutResource() const {
    return ":/ui/Unit1.layout";
}

void TForm1::Publish(TPublisher& publisher) {
    publisher.Form("Form1", "TForm1");
    publisher.Field("Memo1", Memo1);
    publisher.Field("Button1", Button1);
    publisher.Field("Button2", Button2);
    publisher.Field("Edit1", Edit1);
    publisher.Field("Button3", Button3);
    publisher.Field("Label1", Label1);
    publisher.Method("FormCreate", this, &TForm1::FormCreate);
    publisher.Method("Button1Click", this, &TForm1::Button1Click);
    publisher.Method("Button2Click", this, &TForm1::Button2Click);
    publisher.Method("Button3Click", this, &TForm1::Button3Click);
}

void TForm1::FormCreate(TObject* /*Sender*/) {
    Memo1->Lines->LoadFromFile(DataFileName);
    // Neither the loader nor the count looks past the table's last slot, so the memo counts its
    // rows only that far: a large file costs no more to start with than a short one.
    LoadRecords(Records, RecordFile, [this] { return Memo1->Lines->CountUpTo(RecordSlots); });
}

void TForm1::Button1Click(TObject* /*Sender*/) {
    Memo1->Lines->LoadFromFile(DataFileName);
}

void TForm1::Button2Click(TObject* /*Sender*/) {
    Memo1->Clear();
}

void TForm1::Button3Click(TObject* /*Sender*/) {
    ShowMessage(CountMessage(CodeCount(Edit1->Text())));
}

int TForm1::CodeCount(const AnsiString& code) {
    return CountCode(Records, Memo1->Lines->CountUpTo(RecordSlots), code);
}

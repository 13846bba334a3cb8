#pragma once

#include <QDialog>

class QLabel;

namespace tarvex {

class TOstActiveLabel;

// The About box: the title artwork, "By" and two active labels, the author's name (a mail to
// the author) and the home page's address. Created once; shown modally with exec().
class TF_About : public QDialog {
 public:
  // The links open these addresses: the home page and the mail link to the author.
  TF_About(QWidget* parent, const QString& homePageUrl, const QString& authorMailLink);
  // The addresses as the settings store holds them now.
  explicit TF_About(QWidget* parent = nullptr);

  QLabel* img;
  QLabel* L_BY;
  TOstActiveLabel* OAL_NAME;
  TOstActiveLabel* OAL_URL;

 private:
  void InitAll(const QString& homePageUrl, const QString& authorMailLink);
};

}  // namespace tarvex

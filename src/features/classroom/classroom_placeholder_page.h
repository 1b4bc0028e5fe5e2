#pragma once

#include <QWidget>

class ClassroomRouteArgs;
class Navigator;

// Stands in for the teacher's and the student's classroom pages: shows which
// room was entered in which role and leads back home.
class ClassroomPlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    ClassroomPlaceholderPage(const ClassroomRouteArgs &args, Navigator &navigator, QWidget *parent = nullptr);
};

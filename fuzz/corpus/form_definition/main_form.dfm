object Form1: TForm1
  Left = 197
  Top = 213
  Width = 696
  Height = 480
  Caption = 'Кеставин1.0'
  Color = clWhite
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Menu = MainMenu1
  PixelsPerInch = 96
  TextHeight = 13
  object Image1: TImage
    Left = 8
    Top = 8
    Width = 441
    Height = 400
  end
  object Image2: TImage
    Left = 472
    Top = 24
    Width = 180
    Height = 140
  end
  object Image3: TImage
    Left = 472
    Top = 176
    Width = 180
    Height = 33
  end
  object Label1: TLabel
    Left = 536
    Top = 248
    Width = 37
    Height = 21
    Caption = 'alfa='
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clWindowText
    Font.Height = -19
    Font.Name = 'Times New Roman'
    Font.Style = []
    ParentFont = False
  end
  object Label2: TLabel
    Left = 592
    Top = 248
    Width = 9
    Height = 21
    Caption = '0'
    Font.Charset = RUSSIAN_CHARSET
    Font.Color = clWindowText
    Font.Height = -19
    Font.Name = 'Times New Roman'
    Font.Style = []
    ParentFont = False
  end
  object BitBtn1: TBitBtn
    Left = 488
    Top = 288
    Width = 65
    Height = 33
    Caption = 'alfa -'
    TabOrder = 0
    OnClick = BitBtn1Click
  end
  object BitBtn2: TBitBtn
    Left = 592
    Top = 288
    Width = 65
    Height = 33
    Caption = 'alfa+'
    TabOrder = 1
    OnClick = BitBtn2Click
  end
  object Timer1: TTimer
    Interval = 10
    OnTimer = Timer1Timer
  end
  object MainMenu1: TMainMenu
    object N4: TMenuItem
      Caption = 'Варианты'
      object N5: TMenuItem
        Caption = 'Неподвижный заряд'
        OnClick = N5Click
      end
      object N6: TMenuItem
        Caption = 'Неподвижное поле'
        OnClick = N6Click
      end
    end
    object N1: TMenuItem
      Caption = 'Справка'
      object N2: TMenuItem
        Caption = 'Справка'
        ShortCut = 112
        OnClick = N2Click
      end
      object N3: TMenuItem
        Caption = 'О программе'
        OnClick = N3Click
      end
    end
  end
end

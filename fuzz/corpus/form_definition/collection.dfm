object Form1: TForm1
  Items = <
    item
      Width = 10
    end>
end
